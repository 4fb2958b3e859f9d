/*
 * Implements the control port: text escaping, conversion between "YYYY-MM-DD HH:MM:SS[.mmm]" text
 * and DateTime (days from 1900-01-01 plus 1/300 s ticks), the command interpreter and its socket
 * server. ControlServer's listener hands each accepted socket to a thread running serve(), which
 * splits incoming bytes into lines and sends back whatever ControlHandler::execute returns, one
 * reply line per newline. The clients list is shared between the accept callback, the serve
 * threads and stop() under one mutex. A finished client is only joined and closed on the next
 * accept or on stop().
 */
#include "control.h"

#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace sim::server {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counts the year from March so the leap day falls last; January and February belong to the
    // year before.
    y -= m <= 2;
    // Floor division, so negative years still land in the right 400-year era of 146097 days.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of a March-based year: March 1 gives 0, January 1 gives 306 and February 1 gives 337.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil: splits the day count into era, year of era and March-based day of
// year, then derives month and day.
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // Moves January and February back into the following civil year, undoing the shift made in
    // daysFromCivil.
    y += m <= 2;
}

// Day zero of DateTime.days, counted in days since 1970, so it is negative.
const int64_t kDays1900 = daysFromCivil(1900, 1, 1);
// At 300 ticks per second this is 25,920,000 ticks per day.
constexpr uint32_t kTicksPerDay = 300u * 86400u;

std::vector<std::string> splitWords(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Succeeds only when the whole string is a base-10 number that fits; trailing text or overflow
// (errno ERANGE) makes it fail.
bool parseInt(const std::string& s, long long& out) {
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

}  // namespace

std::string escapeText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string unescapeText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is copied as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
            case '\\':
                out += '\\';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            // An unknown escape keeps both characters, so "\x" stays "\x".
            default:
                out += '\\';
                out += text[i];
        }
    }
    return out;
}

std::optional<DateTime> parseDateTime(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, consumed = 0;
    // %n records how far the six fields reached, so the text after the seconds can be checked
    // below; widths cap each field, e.g. four digits for the year.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &consumed) != 6) {
        return std::nullopt;
    }
    int ms = 0;
    const std::string rest = text.substr(static_cast<size_t>(consumed));
    if (!rest.empty()) {
        // Only a dot followed by one to three digits may follow the seconds.
        if (rest[0] != '.' || rest.size() < 2 || rest.size() > 4)
            return std::nullopt;
        for (size_t i = 1; i < rest.size(); ++i) {
            if (rest[i] < '0' || rest[i] > '9')
                return std::nullopt;
        }
        ms = std::stoi(rest.substr(1));
        // Scales the fraction to milliseconds: ".05" becomes 50 and ".5" becomes 500.
        for (size_t i = rest.size(); i < 4; ++i) ms *= 10;  // ".5" is 500 ms
    }
    // February allows 29 here; the leap-year test below rejects it in common years.
    static const int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1753 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > kMonthDays[mo - 1] || h > 23 || mi > 59 ||
        s > 59) {
        return std::nullopt;
    }
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (mo == 2 && d == 29 && !leap)
        return std::nullopt;
    DateTime dt;
    dt.days = static_cast<int32_t>(daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) -
                                   kDays1900);
    const int64_t msOfDay = ((h * 60LL + mi) * 60 + s) * 1000 + ms;
    // Milliseconds times 0.3, rounded: 23:59:59.999 gives (86399999*3+5)/10 = 25920000, a full
    // day, so it rolls over to tick 0 of the next day.
    int64_t ticks = (msOfDay * 3 + 5) / 10;  // 1/300 s, rounded
    if (ticks >= kTicksPerDay) {
        ticks -= kTicksPerDay;
        ++dt.days;
    }
    dt.ticks = static_cast<uint32_t>(ticks);
    return dt;
}

std::string formatDateTime(DateTime value) {
    int64_t y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(value.days + kDays1900, y, m, d);
    // Ticks back to milliseconds, rounded: tick 1 gives 3 ms and tick 2 gives 7 ms.
    const int64_t ms = (static_cast<int64_t>(value.ticks) * 10 + 1) / 3;  // rounded
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld.%03lld", static_cast<long long>(y),
                  m, d, static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return buf;
}

std::vector<std::string> ControlHandler::execute(const std::string& rawLine) {
    std::string line = rawLine;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // Checked before trimming so a sql script keeps its trailing spaces and tabs.
    const bool isSql = line.rfind("sql ", 0) == 0;  // keep the script's own blanks
    while (!isSql && !line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    const std::vector<std::string> w = splitWords(line);
    auto error = [](const std::string& text) { return std::vector<std::string>{"error " + text}; };
    const std::vector<std::string> ok{"ok"};
    if (w.empty())
        return error("empty command");
    const std::string& cmd = w[0];
    Clock& clock = server_.engine().clock();
    try {
        if (cmd == "clock") {
            if (w.size() == 1)
                return {formatDateTime(clock.now()), "ok"};
            if (w[1] == "fix" && w.size() >= 3) {
                // Takes everything after "fix" and one more character, so the date and time may
                // contain their own blank.
                const auto at = parseDateTime(line.substr(line.find("fix") + 4));
                if (!at)
                    return error("expected clock fix YYYY-MM-DD HH:MM:SS[.mmm]");
                clock.fix(*at);
                return ok;
            }
            long long ms = 0;
            if (w[1] == "advance" && w.size() == 3 && parseInt(w[2], ms)) {
                clock.advance(std::chrono::milliseconds(ms));
                return ok;
            }
            if (w[1] == "release" && w.size() == 2) {
                clock.release();
                return ok;
            }
            return error("usage: clock | clock fix <datetime> | clock advance <ms> | clock release");
        }
        if (cmd == "drop" || cmd == "drop-before-reply" || cmd == "drop-after-reply") {
            long long spid = 0;
            long long nth = 1;
            // Only the drop-before-reply and drop-after-reply forms take a batch count; without
            // one nth stays 1.
            const bool counted = cmd != "drop" && w.size() == 3;
            if ((w.size() != 2 && !counted) || (w[1] != "all" && !parseInt(w[1], spid)) ||
                (counted && (!parseInt(w[2], nth) || nth < 1 || nth > 1000))) {
                return error("usage: " + cmd + (cmd == "drop" ? " <spid|all>" : " <spid|all> [nth batch, 1-1000]"));
            }
            if (cmd == "drop") {
                if (w[1] == "all") {
                    server_.dropAll();
                    return ok;
                }
                return server_.drop(static_cast<int>(spid)) ? ok : error("no session " + w[1]);
            }
            const DropFault fault = cmd == "drop-before-reply" ? DropFault::BeforeReply : DropFault::AfterReply;
            if (w[1] == "all") {
                server_.armDropAll(fault, static_cast<int>(nth));
                return ok;
            }
            return server_.armDrop(static_cast<int>(spid), fault, static_cast<int>(nth)) ? ok
                                                                                          : error("no session " + w[1]);
        }
        if ((cmd == "hang" || cmd == "refuse-logins") && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
            // Picks the member setter by command name and calls it on server_ with the on/off
            // flag.
            std::invoke(cmd == "hang" ? &Server::setHang : &Server::setRefuseLogins, server_, w[1] == "on");
            return ok;
        }
        if (cmd == "fail-next") {
            // fail-next <number> <class> <text to find>[\t<message>]: the text and the message
            // are escaped, so a TAB inside them reads \t.
            long long number = 0, severity = 0;
            const auto usage = [&] { return error("usage: fail-next <number> <class 11-19> <text>[\\t<message>]"); };
            if (w.size() < 4 || !parseInt(w[1], number) || !parseInt(w[2], severity) || severity < 11 ||
                severity > 19 || number < 1 || number > 2147483647)
                return usage();
            // Slices the raw line after the class word rather than joining w, so the text keeps
            // its own spacing, e.g. "fail-next 208 16  foo bar" gives "foo bar" once the leading
            // blanks are erased.
            std::string rest = line.substr(line.find(w[2], line.find(w[1]) + w[1].size()) + w[2].size());
            rest.erase(0, rest.find_first_not_of(" \t"));
            size_t tab = std::string::npos;  // the first escaped TAB, not a "t" after an escaped backslash
            // Steps over each escape pair, so in "a\\tb" the escaped backslash is skipped and the
            // t is not taken as a TAB; tab holds the backslash's index.
            for (size_t i = 0; i + 1 < rest.size() && tab == std::string::npos; ++i) {
                if (rest[i] == '\\')
                    tab = rest[++i] == 't' ? i - 1 : tab;
            }
            InjectedError injected;
            injected.number = static_cast<int>(number);
            injected.severity = static_cast<int>(severity);
            injected.match = unescapeText(rest.substr(0, tab));
            // Without a TAB the message is built from the number's own text.
            injected.message = tab == std::string::npos ? "mssql-sim: injected error " + w[1] + "."
                                                        : unescapeText(rest.substr(tab + 2));
            // An empty text to find, e.g. a rest that starts with \t, is refused.
            if (injected.match.empty())
                return usage();
            server_.injectError(std::move(injected));
            return ok;
        }
        if (cmd == "sessions" && w.size() == 1) {
            std::vector<std::string> out;
            // Fields are escaped so a TAB or newline inside a login, program or database cannot
            // break the tab-separated row.
            for (const auto& s : server_.sessions()) {
                out.push_back(std::to_string(s.spid) + "\t" + escapeText(s.login) + "\t" +
                              escapeText(s.program) + "\t" + escapeText(s.database));
            }
            out.push_back("ok");
            return out;
        }
        if (cmd == "log" && w.size() == 1) {
            std::vector<std::string> out;
            for (const auto& b : server_.batches()) {
                out.push_back(std::to_string(b.spid) + "\t" + escapeText(b.login) + "\t" +
                              escapeText(b.program) + "\t" + escapeText(b.text));
            }
            out.push_back("ok");
            return out;
        }
        if (cmd == "log" && w.size() == 2 && w[1] == "clear") {
            server_.clearBatches();
            return ok;
        }
        if (cmd == "sql") {
            const size_t at = line.find("sql") + 3;
            // The script arrives escaped, so multi-line SQL is sent with \n; a bare "sql" runs an
            // empty script.
            const std::string text = unescapeText(at < line.size() ? line.substr(at + 1) : "");
            server_.engine().runScript(text);
            return ok;
        }
    } catch (const std::exception& e) {
        return error(escapeText(e.what()));
    }
    return error("unknown command: " + escapeText(line));
}

ControlServer::~ControlServer() {
    stop();
}

uint16_t ControlServer::start(const std::string& host, uint16_t port) {
    // Each accept first reaps clients whose serve thread has finished, joining and closing them
    // under the lock.
    listener_.start(host, port, [this](int fd) {
        std::lock_guard lock(mutex_);
        for (auto it = clients_.begin(); it != clients_.end();) {
            if (it->done) {
                it->thread.join();
                ::close(it->fd);
                it = clients_.erase(it);
            } else {
                ++it;
            }
        }
        if (stopping_) {
            ::close(fd);
            return;
        }
        // std::list keeps the element's address fixed while other clients are erased, so the
        // thread can hold &c.
        Client& c = clients_.emplace_back();
        c.fd = fd;
        c.thread = std::thread([this, &c] { serve(&c); });
    });
    return listener_.port();
}

void ControlServer::stop() {
    // Stopping the listener first means no accept callback can add a client after the list is
    // taken.
    listener_.stop();
    std::list<Client> all;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Shutting the sockets down wakes any serve thread blocked in recv so the joins below can
        // finish.
        for (auto& c : clients_) ::shutdown(c.fd, SHUT_RDWR);
        all.swap(clients_);
    }
    // Joined outside the lock, since each serve thread takes mutex_ at its end and would otherwise
    // deadlock.
    for (auto& c : all) {
        if (c.thread.joinable())
            c.thread.join();
        ::close(c.fd);
    }
}

void ControlServer::serve(Client* client) {
    std::string pending;
    char buf[4096];
    bool open = true;
    while (open) {
        // A signal interruption is retried; end of stream or any other error ends the client.
        const ssize_t n = ::recv(client->fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buf, static_cast<size_t>(n));
        // Drops a client whose unterminated input exceeds 256 MiB.
        if (pending.size() > 256u * 1024 * 1024)
            break;
        size_t nl;
        // Runs every complete line received so far in order; a partial line waits in pending for
        // more bytes.
        while ((nl = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            std::string reply;
            for (const auto& l : handler_.execute(line)) reply += l + "\n";
            if (!sendAll(client->fd,
                         tds::ByteSpan(reinterpret_cast<const uint8_t*>(reply.data()), reply.size()))) {
                open = false;
                break;
            }
        }
    }
    // Marks the client for reaping; its socket is closed by whoever joins the thread, not here.
    std::lock_guard lock(mutex_);
    client->done = true;
}

}  // namespace sim::server
