#pragma once
// A command executor that records every call of the parser as one line,
// and can be told to fail a command id, a block or the commit. It also
// serves as the null executor of the benchmark and the fuzz target.
//
// Lines: "<id><suffixes><?> <kind>#<position> <parameter> <separator>",
// with the suffixes shown only when one is not 1, e.g.
// "132 num#1 10 e0 u6 LF", "207[1,3] set#1 g3 v1 LF", "20? query".

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "remote/executor/command_handler.h"

namespace remote::testing {

class RecordingExecutor : public CCommandHandler {
public:
    // When set, nothing is recorded (the benchmark's null executor).
    bool quiet = false;

    void ExecuteSetting(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, std::uint8_t group,
                        std::uint32_t value, std::uint8_t isQuery, char separator,
                        receiver::StatusRecord& result) override {
        record(id, suffixes, isQuery, "set", position,
               join({"g", std::to_string(group), " v", std::to_string(value), " ", separatorName(separator)}), result);
    }

    std::int32_t ExecuteBlock(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, char*& input,
                              std::uint16_t& remaining, std::uint32_t blockLength, std::uint8_t isQuery,
                              std::uint16_t continued, receiver::StatusRecord& result) override {
        if (continued == 0) {
            block_.clear();
        }
        std::uint16_t take = remaining;
        bool complete = false;
        if (blockLength != 0) {
            const std::size_t due = blockLength - block_.size();
            complete = remaining >= due;
            take = static_cast<std::uint16_t>(complete ? due : remaining);
        } else {
            for (std::uint16_t i = 0; i < remaining; ++i) {
                if (input[i] == '\n') {
                    take = i;
                    complete = true;
                    break;
                }
            }
        }
        if (!quiet) {
            block_.append(input, take);
        }
        input += take;
        remaining = static_cast<std::uint16_t>(remaining - take);
        if (!complete) {
            return 1;
        }
        if (failBlock) {
            result.errorIndex = 28;
            return 2;
        }
        record(id, suffixes, isQuery, "blk", position, join({"len", std::to_string(blockLength), " '", block_, "'"}),
               result);
        return 0;
    }

    void ExecuteString(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, char* text,
                       std::uint8_t isQuery, char separator, receiver::StatusRecord& result) override {
        record(id, suffixes, isQuery, "str", position, join({"'", text, "' ", separatorName(separator)}), result);
    }

    void ExecuteMemory(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, char* text,
                       std::uint8_t isQuery, char separator, receiver::StatusRecord& result) override {
        record(id, suffixes, isQuery, "name", position, join({text, " ", separatorName(separator)}), result);
    }

    void ExecuteQuery(std::int16_t id, std::uint16_t* suffixes, std::uint8_t isQuery,
                      receiver::StatusRecord& result) override {
        record(id, suffixes, isQuery, "query", 0, "", result);
    }

    void ExecuteChannelList(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, char* text,
                            std::uint8_t isQuery, char separator, receiver::StatusRecord& result) override {
        record(id, suffixes, isQuery, "chl", position, join({text, " ", separatorName(separator)}), result);
    }

    void ExecuteNumeric(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, char* number,
                        std::int16_t exponent, std::int16_t unit, std::uint8_t isQuery, char separator,
                        receiver::StatusRecord& result) override {
        record(id, suffixes, isQuery, "num", position,
               join({number, " e", std::to_string(exponent), " u", std::to_string(unit), " ",
                     separatorName(separator)}),
               result);
    }

    receiver::StatusRecord Commit() override {
        if (!quiet && (calls.empty() || calls.back() != "commit")) {
            calls.emplace_back("commit");
        }
        const receiver::StatusRecord answer = commitResult;
        commitResult = {};
        return answer;
    }

    void BeginMessage() override { ++pieces; }

    std::uint16_t CheckSuffix(std::uint16_t*, std::int16_t, receiver::StatusRecord& result) override {
        result = {};
        return 1;
    }

    std::vector<std::string> calls;
    std::map<std::int16_t, receiver::StatusRecord> failures;  // command id -> its result
    receiver::StatusRecord commitResult{};                     // answered by the next commit
    bool failBlock = false;
    int pieces = 0;

private:
    static std::string join(std::initializer_list<std::string_view> parts) {
        std::string text;
        for (std::string_view part : parts) {
            text.append(part);
        }
        return text;
    }

    static std::string separatorName(char separator) {
        return separator == '\n' ? "LF" : std::string(1, separator);
    }

    void record(std::int16_t id, const std::uint16_t* suffixes, std::uint8_t isQuery, const char* kind,
                std::uint16_t position, const std::string& parameter, receiver::StatusRecord& result) {
        if (const auto failure = failures.find(id); failure != failures.end()) {
            result = failure->second;
        }
        if (quiet) {
            return;
        }
        std::string line = join({std::to_string(id), suffixText(suffixes), isQuery != 0 ? "? " : " ", kind});
        if (position != 0) {
            line.append("#").append(std::to_string(position));
        }
        if (!parameter.empty()) {
            line.append(" ").append(parameter);
        }
        calls.push_back(line);
    }

    static std::string suffixText(const std::uint16_t* suffixes) {
        std::string text;
        bool plain = true;
        for (const std::uint16_t* suffix = suffixes; *suffix != 0; ++suffix) {
            text.append(text.empty() ? "" : ",").append(std::to_string(*suffix));
            plain = plain && *suffix == 1;
        }
        return plain ? std::string() : join({"[", text, "]"});
    }

    std::string block_;
};

}  // namespace remote::testing
