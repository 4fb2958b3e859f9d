/*
 * Runs T-SQL scripts, login checks and session opening over one EngineCore shared by every
 * session. runScript cuts the script into batches at lines that read GO, runs each in a single
 * session for login sa, and stops at the first error with the line number counted from the
 * script's start. openSession refuses a database name other than the core's own before it makes a
 * session. clock and checkLogin pass straight through to the core.
 */
#include "engine.h"

#include "catalog.h"
#include "engine_core.h"
#include "session.h"

#include <sstream>
#include <stdexcept>

namespace sim {

namespace {

using tsql::EngineCore;
using tsql::SessionImpl;

// Collects the first error of a script batch; runScript reports it.
class ScriptSink : public ResultSink {
public:
    void columns(const std::vector<ColumnInfo>&) override {}
    void row(const std::vector<Value>&) override {}
    void done(DoneKind, bool, std::optional<int64_t>) override {}
    void message(const Message& m) override {
        // Only the first message of severity 11 or more is kept; lower severities are
        // informational and later errors are ignored.
        if (m.severity >= 11 && !first) first = m;
    }
    void returnStatus(int32_t) override {}
    void returnValue(int, const std::string&, const ColumnInfo&, const Value&) override {}
    void databaseChanged(const std::string&, const std::string&) override {}
    bool cancelled() const override { return false; }
    std::optional<Message> first;
};

// Bytes up to 32 are trimmed at both ends and exactly two letters G and O must remain, in any
// case: "  go\r" is a separator, "GO 2" and "GOTO" are not.
bool isSeparator(const std::string& line) {
    size_t b = 0, e = line.size();
    while (b < e && static_cast<unsigned char>(line[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(line[e - 1]) <= 32) --e;
    return e - b == 2 && (line[b] == 'G' || line[b] == 'g') && (line[b + 1] == 'O' || line[b + 1] == 'o');
}

class EngineImpl : public Engine {
public:
    explicit EngineImpl(const EngineOptions& options) : core_(options) {}

    void runScript(const std::string& script) override {
        SessionInfo info;
        info.login = "sa";
        info.program = "runScript";
        SessionImpl session(core_, info, false);
        std::istringstream in(script);
        std::string line, batch;
        // batchStart is the script line on which the current batch begins; each batch counts its
        // own lines from 1.
        int batchStart = 1, lineNo = 0;
        auto flush = [&]() {
            // A batch of only whitespace, such as the one between two GO lines in a row, is not
            // run.
            if (batch.find_first_not_of(" \t\r\n") != std::string::npos) {
                ScriptSink sink;
                session.executeBatch(batch, sink);
                if (sink.first)
                    throw std::runtime_error("Msg " + std::to_string(sink.first->number) + ", Level " +
                                             std::to_string(sink.first->severity) + ", Line " +
                                             std::to_string(sink.first->line + batchStart - 1) + ": " + sink.first->text);
            }
            batch.clear();
        };
        while (std::getline(in, line)) {
            ++lineNo;
            if (isSeparator(line)) {
                flush();
                // The GO line is in no batch, so the next batch starts on the line after it.
                batchStart = lineNo + 1;
            } else {
                batch += line + "\n";
            }
        }
        // Runs the last batch, which has no GO line after it.
        flush();
    }

    bool checkLogin(const std::string& login, const std::string& password) const override {
        return core_.checkLogin(login, password);
    }

    bool databaseExists(const std::string& name) const override {
        return tsql::equalsNoCase(name, core_.databaseName());
    }

    std::variant<std::unique_ptr<Session>, Message> openSession(const SessionInfo& info) override {
        // An empty database name skips the check. Otherwise the name must match the core's single
        // database name, ignoring case, or message 4060 is returned in place of a session.
        if (!info.database.empty() && !databaseExists(info.database)) {
            Message m;
            m.number = 4060;
            m.state = 1;
            m.severity = 11;
            m.text = "Cannot open database \"" + info.database + "\" requested by the login. The login failed.";
            return m;
        }
        return std::unique_ptr<Session>(std::make_unique<SessionImpl>(core_, info, true));
    }

    Clock& clock() override { return core_.clock(); }

private:
    EngineCore core_;
};

}  // namespace

std::unique_ptr<Engine> Engine::create(const EngineOptions& options) { return std::make_unique<EngineImpl>(options); }

}  // namespace sim
