#pragma once
// The README and the user guide's pages (docs/*.md) as the tests of their
// examples read them: the pages in order, their lines, the indented blocks
// (code) and the rows of their tables.

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace documentation {

using Block = std::vector<std::string>;

inline std::filesystem::path sourceFolder() { return RECEIVER_SOURCE_DIR; }

// The README, then the user guide's pages in the order of their names.
inline std::vector<std::filesystem::path> pages() {
    std::set<std::filesystem::path> guide;
    for (const auto& entry : std::filesystem::directory_iterator(sourceFolder() / "docs")) {
        if (entry.path().extension() == ".md") guide.insert(entry.path());
    }
    std::vector<std::filesystem::path> all{sourceFolder() / "README.md"};
    all.insert(all.end(), guide.begin(), guide.end());
    return all;
}

inline std::vector<std::string> linesOf(const std::filesystem::path& page) {
    std::ifstream file(page);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// Indented blocks that follow a blank line, without their indent; a blank
// line within a block (as between the statements of a Python recipe that
// the interactive interpreter needs) stays in it as an empty line.
inline std::vector<Block> indentedBlocks(const std::vector<std::string>& lines) {
    constexpr const char* kIndent = "    ";
    std::vector<Block> blocks;
    bool inBlock = false;
    std::size_t blanks = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool indented = lines[i].rfind(kIndent, 0) == 0;
        if (indented && (inBlock || (i > 0 && lines[i - 1].empty()))) {
            if (!inBlock) blocks.emplace_back();
            if (inBlock) blocks.back().insert(blocks.back().end(), blanks, "");
            blocks.back().push_back(lines[i].substr(4));
            inBlock = true;
            blanks = 0;
        } else if (!lines[i].empty()) {
            inBlock = false;
        } else {
            ++blanks;
        }
    }
    return blocks;
}

// The indented blocks of every page, in page order.
inline std::vector<Block> allBlocks() {
    std::vector<Block> blocks;
    for (const std::filesystem::path& page : pages()) {
        for (Block& block : indentedBlocks(linesOf(page))) blocks.push_back(std::move(block));
    }
    return blocks;
}

// The block of a page whose first line starts with `first`; empty when
// there is none.
inline Block blockStartingWith(const std::string& page, const std::string& first) {
    for (const Block& block : indentedBlocks(linesOf(sourceFolder() / page))) {
        if (!block.empty() && block.front().rfind(first, 0) == 0) return block;
    }
    return {};
}

// The block of a page that follows the one starting with `first`.
inline Block blockAfter(const std::string& page, const std::string& first) {
    const std::vector<Block> blocks = indentedBlocks(linesOf(sourceFolder() / page));
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
        if (!blocks[i].empty() && blocks[i].front().rfind(first, 0) == 0) return blocks[i + 1];
    }
    return {};
}

// The cells of a table row ("| a | b |"), trimmed; empty for another line.
inline std::vector<std::string> cellsOf(const std::string& line) {
    if (line.size() < 2 || line.front() != '|' || line.back() != '|') return {};
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1, line.size() - 2));
    for (std::string cell; std::getline(row, cell, '|');) {
        const std::size_t first = cell.find_first_not_of(' ');
        const std::size_t last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return cells;
}

// The tables of a page whose head is `head`, in page order: each its rows
// (without the head and its rule), each row its cells.
using Table = std::vector<std::vector<std::string>>;
inline std::vector<Table> tablesOf(const std::string& page, const std::string& head) {
    std::vector<Table> tables;
    bool inTable = false;
    for (const std::string& line : linesOf(sourceFolder() / page)) {
        if (line == head) {
            tables.emplace_back();
            inTable = true;
            continue;
        }
        const std::vector<std::string> cells = cellsOf(line);
        if (cells.empty()) {
            inTable = false;
        } else if (inTable && line.rfind("|---", 0) != 0) {
            tables.back().push_back(cells);
        }
    }
    return tables;
}

// A table cell's text without the backticks around it.
inline std::string unquoted(const std::string& cell) {
    return cell.size() >= 2 && cell.front() == '`' && cell.back() == '`' ? cell.substr(1, cell.size() - 2) : cell;
}

// The texts between backticks in a table cell, in order.
inline std::vector<std::string> quotedIn(const std::string& cell) {
    static const std::regex quoted("`([^`]*)`");
    std::vector<std::string> texts;
    for (std::sregex_iterator it(cell.begin(), cell.end(), quoted), end; it != end; ++it) texts.push_back((*it)[1]);
    return texts;
}

}  // namespace documentation
