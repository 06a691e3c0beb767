/*
 * Builds the command page as one Markdown string. The main commands come first, in a table per
 * subsystem, each row made from a command and the reading filed under its typed form; then come
 * the queries with several lines, the answers that cannot be sent back as they stand, and the
 * service set. Small helpers make one cell each. Commands must arrive grouped by subsystem,
 * because a heading is written wherever the subsystem changes.
 */
#include "tools/scpi_reference/reference_page.h"

#include "tools/scpi_reference/sent_back_notes.h"

namespace scpi_reference {

namespace {

// Counted in bytes before escaping and without the dots: an answer of 48 stays whole, one of 49
// keeps its first 48 and gets "..." behind them.
constexpr std::size_t kLongestAnswer = 48;

// Goes out as it stands, without escaping. It explains marks that the helpers below write, such as
// "again" from parametersOf and "..." from cut, so a change to one needs a change to the other.
constexpr const char* kIntroduction =
    R"(# SCPI commands

Every header of the firmware's command tree, written by
`build/release/tools/scpi_reference build/release/programs/firmware docs/scpi-commands.md`
from the tree the parser uses and from what the firmware answers (a test
fails when this page and the firmware differ). See [SCPI remote
control](scpi.md) for how messages, errors and sessions work.

- **Header**: capitals are the short form, the rest may follow in full
  (`FREQ` or `FREQUENCY`); a keyword in brackets may be left out; `<n>`
  is a number after the keyword (1 when none is given), such as
  `DIAG:INFO:SVER2?`.
- **Forms**: `set` takes parameters, `query` takes a `?` (and the
  parameters its setting takes, where the query answers a limit or a
  listing), `event` runs without parameters. Each form is tried on the
  firmware, and a form it refuses is not listed: the tree lets every
  command whose query takes parameters (`TRAC:UDP? 1`) take them without
  the `?` too, where the firmware refuses them (-111,"Header separator
  error").
- **Parameters**: what the parser takes for each parameter, in order.
  Keywords are listed as the parser matches them (MINimum, MAXimum, UP and
  DOWN are offered to every number; a command that has no use for one
  refuses it with an error). A number's suffixes are its units; a number
  without one counts in the unit named first. A parameter marked "again"
  may follow as often as the command takes.
- **Limits**: what `HEADER? MIN` and `HEADER? MAX` answer, in the unit the
  setting takes; for a query without a setting, the range of its
  parameter (`TRAC:UDP? n` and `DATA:UDP? n` read destination n, 0 to
  3, alone).
- **At the start**: what the query answers on the default rack and
  scene, started from a fresh non-volatile memory (a long answer is cut
  after "...", the lines of a longer one joined by " / "); an answer that
  depends on the moment is described instead.
)";

// Makes a text fit into one table cell, where a bare bar would end the cell and a line break the
// row. "A|B" becomes "A\|B", and "1", CR LF, "2" becomes "1 / 2".
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '|') out += '\\';
        if (c == '\n') {
            out += " / ";
        } else if (c != '\r') {
            out += c == '\t' ? ' ' : c;
        }
    }
    return out;
}

// An empty text gives an empty cell, not a stray pair of backticks. The bar is escaped inside the
// code span too, since a Markdown table splits its cells there as well.
std::string code(const std::string& text) { return text.empty() ? "" : "`" + escaped(text) + "`"; }

// Works on the raw answer, before code escapes it, so the cut cannot fall between a backslash and
// its bar.
std::string cut(const std::string& answer) {
    return answer.size() <= kLongestAnswer ? answer : answer.substr(0, kLongestAnswer) + "...";
}

std::string formsOf(const Command& command) {
    std::string forms;
    // The order of the pairs is the order in the cell: a command with a setting and a query gives
    // "set, query".
    for (const auto& [taken, name] : {std::pair{command.setting, "set"}, std::pair{command.query, "query"},
                                      std::pair{command.event, "event"}}) {
        if (taken) forms += (forms.empty() ? "" : ", ") + std::string(name);
    }
    return forms;
}

// Numbers the parameters only when there are several: two of them, with the last repeating, give
// "1: A; 2: B (again)".
std::string parametersOf(const Command& command) {
    std::string text;
    const std::size_t count = command.parameters.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!text.empty()) text += "; ";
        if (count > 1) text += std::to_string(i + 1) + ": ";
        text += command.parameters[i];
        if (command.parametersRepeat && i + 1 == count) text += " (again)";
    }
    return escaped(text);
}

// Needs both ends: with no reading, or with only one limit answered, the cell stays empty.
std::string limitsOf(const Reading* reading) {
    if (reading == nullptr || reading->lowest.empty() || reading->highest.empty()) return "";
    return code(reading->lowest) + " to " + code(reading->highest);
}

// A note takes the place of the answer. It is words, so it is neither cut nor set as code.
std::string atStartOf(const Reading* reading) {
    if (reading == nullptr) return "";
    return reading->note.empty() ? code(cut(reading->atStart)) : escaped(reading->note);
}

std::string rowOf(const Command& command, const Readings& readings) {
    const auto found = readings.find(command.typedForm);
    // Points into the caller's map, which outlives the row. A command without a reading still gets
    // all five cells, the last two empty, so the columns stay aligned.
    const Reading* reading = found != readings.end() ? &found->second : nullptr;
    return "| " + code(command.header) + " | " + formsOf(command) + " | " + parametersOf(command) + " | " +
           limitsOf(reading) + " | " + atStartOf(reading) + " |\n";
}

// Its five columns must match the cells that rowOf writes, in number and order.
constexpr const char* kTableHead =
    "| Header | Forms | Parameters | Limits | At the start |\n|---|---|---|---|---|\n";

std::string tables(const std::vector<Command>& commands, const Readings& readings) {
    std::string page;
    std::string subsystem;
    for (const Command& command : commands) {
        // Compares with the previous command only: subsystems A, A, B give two headings, but A, B,
        // A would give three, with A headed twice.
        if (command.subsystem != subsystem) {
            subsystem = command.subsystem;
            page += "\n## " + subsystem + "\n\n" + kTableHead;
        }
        page += rowOf(command, readings);
    }
    return page;
}

// Ends with the table's head, so the rows must follow directly. With no such queries the section
// still appears, with an empty table.
constexpr const char* kSeveralLinesIntroduction = R"(
## Answers of several lines

An answer is one line, ended by CR LF, but for these queries: asked on
the default rack at the start, their answers came in more than one line.
A client that reads one line for them takes the rest for the answers of
its next queries; [SCPI remote control](scpi.md#answers-of-several-lines)
shows how to read them whole. An answer in a block (`#` and a length,
such as `MMEM:DATA?`'s) is no line: read it as a block.

| Header | Asked as | Its lines |
|---|---|---|
)";

std::string severalLinesTable(const std::vector<SeveralLines>& several) {
    std::string table = kSeveralLinesIntroduction;
    for (const SeveralLines& query : several) {
        // The lines text goes in unescaped, unlike its neighbours, so it must hold no bar and no
        // line break.
        table += "| " + code(query.header) + " | " + code(query.asked) + " | " + query.lines + " |\n";
    }
    return table;
}

// Ends inside an open code span: kSentBackChannel follows as its content, and the first character
// of kSentBackTableHead closes it. The three must stay together in this order.
constexpr const char* kSentBackIntroduction = R"(
## Answers sent back

Every query of a setting answers in a form that its setting takes back:
sent back as the setting's parameters, behind the query's own parameters
where it takes some (`TRAC:LIM? MTRACE` answers `50`, and `TRAC:LIM
MTRACE,50` sets it), an answer sets what the query read. These queries
are the exceptions, asked on the default rack at the start, with memory
channel 1 stored by `)";

constexpr const char* kSentBackTableHead = R"(`. The form to send back
first names the message that sets what the query answered there.

| Asked | Its answer | Send back | Why |
|---|---|---|---|
)";

std::string sentBackTable() {
    std::string table = std::string(kSentBackIntroduction) + kSentBackChannel + kSentBackTableHead;
    for (const SentBackNote& note : SentBackNotes()) {
        // Only the query is set as code here; the other texts mix words with code and bring their
        // own backticks.
        table += "| " + code(note.asked) + " | " + escaped(note.answers) + " | " + escaped(note.sendBack) + " | " +
                 escaped(note.why) + " |\n";
    }
    return table;
}

constexpr const char* kServiceIntroduction = R"(
# The service command set

After `SYST:SEC:PASS 'code'` with the right code (see [the service
command set](scpi.md#the-service-command-set)) a session takes these
headers, the main set's `STATus` headers, and `RET` back to the main set.
)";

}  // namespace

std::string ReferencePage(const std::vector<Command>& main, const std::vector<Command>& service,
                          const Readings& readings, const std::vector<SeveralLines>& several) {
    std::string page = kIntroduction;
    page += tables(main, readings);
    page += severalLinesTable(several);
    page += sentBackTable();
    page += kServiceIntroduction;
    // No readings are passed, so the limits and start cells of the service tables are empty.
    std::string serviceTables = tables(service, Readings{});
    // The service set's subsystems are headed one level down.
    for (std::size_t at = serviceTables.find("\n## "); at != std::string::npos;
         at = serviceTables.find("\n## ", at + 5)) {
        // "\n## X" becomes "\n### X", and the search goes on 5 characters later, behind the longer
        // mark. Only headings match, since escaped leaves no line break inside a cell.
        serviceTables.insert(at + 1, "#");
    }
    page += serviceTables;
    return page;
}

}  // namespace scpi_reference
