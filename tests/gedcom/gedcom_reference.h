// A slow, literal normaliser written apart from the engine, straight from the
// rules (line by line, with the text helpers), and the properties that any
// normalised output must have. The tests and the fuzz target compare the
// engine with both.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "text/helpers.h"

namespace reference {

// Line ends: CR LF, lone CR, lone LF; NUL dropped; the last line needs no end.
inline std::vector<std::string> Lines(std::string_view in) {
    std::vector<std::string> lines;
    std::string cur;
    bool open = false;
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
            lines.push_back(cur);
            cur.clear();
            open = false;
        } else {
            open = true;
            if (c != '\0') cur.push_back(c);
        }
    }
    if (open) lines.push_back(cur);
    return lines;
}

inline bool StartsWith(const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }
inline bool EndsWith(const std::string& s, std::string_view p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

inline bool Declares(const std::string& t) {
    return StartsWith(t, "1 CHAR IBMPC") || StartsWith(t, "1 CHAR UTF-8") || t == "1 CHAR ANSI";
}

inline std::string FixHeader(std::string t) {
    if (StartsWith(t, "0 @")) {
        if (EndsWith(t, "INDI") && t[3] != 'I') t = "0 @I" + t.substr(3);
        if (EndsWith(t, "FAM") && t[3] != 'F') t = "0 @F" + t.substr(3);
    }
    return t;
}

inline std::string Fold(const std::string& t) {
    if (std::none_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) >= 126; })) return t;
    std::string s = t;
    auto range = [](int a, int b) {
        std::string set;
        for (int c = a; c <= b; ++c) set.push_back(static_cast<char>(c));
        return set;
    };
    s = text::ReplaceAll(s, range(192, 197), "A");
    s = text::ReplaceAll(s, range(199, 199), "C");
    s = text::ReplaceAll(s, range(200, 203), "E");
    s = text::ReplaceAll(s, range(204, 207), "I");
    s = text::ReplaceAll(s, range(210, 214), "O");
    s = text::ReplaceAll(s, range(217, 220), "U");
    s = text::ReplaceAll(s, range(221, 221), "Y");
    s = text::RemoveChars(s, range(126, 255));
    return text::TrimTrailingBlanks(s);
}

// Every line as it is written out, and whether it begins a record.
struct OutLine {
    std::string text;
    char kind = 0;  // 'I', 'F' for a record header
};

inline std::vector<OutLine> TransformAll(std::string_view in) {
    std::vector<OutLine> out;
    bool declared = false;
    for (std::string l : Lines(in)) {
        l = text::TrimTrailingBlanks(l);
        if (Declares(l)) declared = true;
        if (!declared) l = Fold(l);
        l = FixHeader(l);
        OutLine o;
        o.kind = StartsWith(l, "0 @I") ? 'I' : StartsWith(l, "0 @F") ? 'F' : 0;
        o.text = l;
        out.push_back(o);
    }
    return out;
}

// The number of a header as written: "" when it has none, else its digits
// without leading zeros ("0" for zero).
inline std::string Number(const std::string& header, char kind) {
    std::string id = header.substr(4);
    id = id.substr(0, id.find('@'));
    id = text::RemoveChars(id, kind == 'I' ? "IND " : "FAM ");
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) return "";
    std::size_t nz = id.find_first_not_of('0');
    return nz == std::string::npos ? "0" : id.substr(nz);
}

inline bool NumberLess(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

inline std::string Normalise(std::string_view in) {
    struct Record {
        char kind;
        std::string number;
        std::vector<std::string> lines;
    };
    std::vector<std::string> header;
    std::vector<Record> records;
    for (OutLine& l : TransformAll(in)) {
        if (l.kind) records.push_back(Record{l.kind, Number(l.text, l.kind), {}});
        (records.empty() ? header : records.back().lines).push_back(l.text);
    }
    std::string out;
    for (const std::string& l : header) out += l + "\r\n";
    for (char kind : {'I', 'F'}) {
        std::vector<const Record*> numbered, rest;
        for (const Record& r : records)
            if (r.kind == kind) (r.number.empty() ? rest : numbered).push_back(&r);
        std::stable_sort(numbered.begin(), numbered.end(),
                         [](const Record* a, const Record* b) { return NumberLess(a->number, b->number); });
        for (const auto* list : {&numbered, &rest})
            for (const Record* r : *list)
                for (const std::string& l : r->lines) out += l + "\r\n";
    }
    return out;
}

// The properties of a normalised output of in; "" when they all hold, else
// what is wrong.
inline std::string Violations(std::string_view in, std::string_view out) {
    // CR LF ends, nothing else.
    std::vector<std::string> lines;
    std::size_t p = 0;
    while (p < out.size()) {
        std::size_t e = out.find("\r\n", p);
        if (e == std::string_view::npos) return "output does not end with CR LF";
        std::string l(out.substr(p, e - p));
        if (l.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return "stray CR, LF or NUL in line " + l;
        if (!l.empty() && l.back() == ' ') return "trailing blank in line " + l;
        lines.push_back(l);
        p = e + 2;
    }
    // Every input line, transformed, exactly once.
    std::map<std::string, long> count;
    for (const OutLine& l : TransformAll(in)) ++count[l.text];
    for (const std::string& l : lines) --count[l];
    for (const auto& [text, n] : count)
        if (n != 0) return "line count off by " + std::to_string(n) + " for line " + text;
    // The order: header part, individuals, families; numbered ones by number
    // before the rest.
    int stage = 0;  // 0 header, 1 individuals numbered, 2 unnumbered, 3 families numbered, 4 unnumbered
    std::string last;
    for (const std::string& l : lines) {
        char kind = StartsWith(l, "0 @I") ? 'I' : StartsWith(l, "0 @F") ? 'F' : 0;
        if (!kind) continue;
        std::string n = Number(l, kind);
        int base = kind == 'I' ? 1 : 3;
        int s = n.empty() ? base + 1 : base;
        if (s < stage) return "record out of order: " + l;
        if (s == stage && !n.empty() && NumberLess(n, last)) return "number out of order: " + l;
        stage = s;
        last = n;
    }
    return "";
}

// Normalising again changes nothing when the line that stops the folding,
// if any, is among the lines before the first record.
inline bool IdempotenceExpected(std::string_view in) {
    bool record = false;
    for (std::string l : Lines(in)) {
        l = text::TrimTrailingBlanks(l);
        if (Declares(l)) return !record;
        if (!record && StartsWith(FixHeader(Fold(l)), "0 @I")) record = true;
        if (!record && StartsWith(FixHeader(Fold(l)), "0 @F")) record = true;
    }
    return true;
}

}  // namespace reference
