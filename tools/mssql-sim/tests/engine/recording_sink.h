// A ResultSink that records what a batch produced, and a fixture with one engine and session.
#pragma once

#include "engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace simtest {

struct ResultSet {
    std::vector<sim::ColumnInfo> columns;
    std::vector<std::vector<sim::Value>> rows;
};

struct DoneRecord {
    sim::DoneKind kind;
    bool error;
    std::optional<int64_t> count;
};

// Everything in arrival order is kept in `events` ("columns", "row", "done", "error 208", ...).
class RecordingSink : public sim::ResultSink {
public:
    void columns(const std::vector<sim::ColumnInfo>& cols) override;
    void row(const std::vector<sim::Value>& values) override;
    void done(sim::DoneKind kind, bool error, std::optional<int64_t> rowCount) override;
    void message(const sim::Message& msg) override;
    void returnStatus(int32_t status) override;
    void returnValue(int ordinal, const std::string& name, const sim::ColumnInfo& type, const sim::Value& value) override;
    void databaseChanged(const std::string& newDb, const std::string& oldDb) override;
    bool cancelled() const override { return cancelAfterRows >= 0 && rowsSeen >= cancelAfterRows; }

    std::vector<ResultSet> results;
    std::vector<DoneRecord> dones;
    std::vector<sim::Message> messages;
    std::vector<int32_t> statuses;
    std::vector<std::pair<std::string, sim::Value>> outputs;  // RETURNVALUE: name and value
    std::vector<std::string> events;
    int cancelAfterRows = -1;
    int rowsSeen = 0;

    std::vector<sim::Message> errors() const;
    // The single value of the last result set (first row, first column).
    sim::Value scalar() const;
};

std::string text(const sim::Value& v);  // a readable form for assertions: NULL, 42, 1.5, 2024-01-05 10:00:00.000, abc

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    // Runs a batch on the fixture's session (or another one) and returns what it produced.
    RecordingSink run(const std::string& batch, sim::Session* on = nullptr);
    // Runs a batch that must succeed and returns the first column of its last result, rows as text.
    std::vector<std::string> column(const std::string& batch, sim::Session* on = nullptr);
    std::string value(const std::string& batch, sim::Session* on = nullptr);
    std::unique_ptr<sim::Session> open(const std::string& login, const std::string& program = "test");

    std::unique_ptr<sim::Engine> engine;
    std::unique_ptr<sim::Session> session;
};

}  // namespace simtest
