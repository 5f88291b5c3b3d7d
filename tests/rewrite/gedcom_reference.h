// A slow, literal normaliser written apart from the engine, straight from the
// rules (line by line, with the text helpers), and the properties that any
// normalised output must have. The tests and the fuzz target compare the
// engine with both.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gedcom/charset.h"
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

// (A continued header keeps its trailing blanks: the fix looks past them.)
inline std::string FixHeader(std::string t) {
    const std::string trimmed = text::TrimTrailingBlanks(t);
    if (StartsWith(t, "0 @")) {
        if (EndsWith(trimmed, "INDI") && t[3] != 'I') t = "0 @I" + t.substr(3);
        else if (EndsWith(trimmed, "FAM") && t[3] != 'F') t = "0 @F" + t.substr(3);
    }
    return t;
}

// How the file's lines are folded, decided from its start, its header and
// its bytes; addCharLine: "1 CHAR UTF-8" goes at the end of the "0 HEAD"
// record (UTF-8 that no CHAR line declares).
enum class Mode { kNone, kAnsi, kAnsel };
struct Decision {
    Mode mode = Mode::kAnsi;
    bool utf16 = false, bigEndian = false;
    std::size_t bom = 0;
    bool addCharLine = false;
};

inline std::string UpperTrim(std::string s) {
    s = text::TrimTrailingBlanks(s);
    s.erase(0, std::min(s.size(), s.find_first_not_of(' ')));
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

inline std::string Fold(const std::string& t);

// The lines of the header record: the first one and those up to the next
// level 0; none when the first one is a record's, with an identifier.
inline std::vector<std::string> HeaderLines(const std::vector<std::string>& lines) {
    std::vector<std::string> head;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0 && StartsWith(lines[i], "0")) break;
        if (i == 0 && StartsWith(lines[0], "0 @")) break;
        head.push_back(lines[i]);
    }
    return head;
}

// The codes ANSEL gives a meaning: ASCII, its letters and signs from 0xA1,
// its combining marks from 0xE0.
inline bool AnselHas(unsigned char b) {
    if (b < 0x80) return true;
    static const std::set<int> gaps = {0xAF, 0xBB, 0xC9, 0xCA, 0xCB, 0xCC, 0xFC, 0xFD, 0xFF};
    return b >= 0xA1 && !(b >= 0xD0 && b <= 0xDF) && !gaps.count(b);
}

// Every sequence well formed (the table of the Unicode standard), and at
// least one byte from 128 up.
inline bool Utf8WithHighBytes(std::string_view in) {
    bool high = false;
    for (std::size_t i = 0; i < in.size();) {
        const unsigned char b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        high = true;
        auto in_range = [&](std::size_t k, int lo, int hi) {
            return i + k < in.size() && static_cast<unsigned char>(in[i + k]) >= lo &&
                   static_cast<unsigned char>(in[i + k]) <= hi;
        };
        std::size_t n = 0;
        if (b >= 0xC2 && b <= 0xDF) n = in_range(1, 0x80, 0xBF) ? 2 : 0;
        else if (b == 0xE0) n = in_range(1, 0xA0, 0xBF) && in_range(2, 0x80, 0xBF) ? 3 : 0;
        else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF)
            n = in_range(1, 0x80, 0xBF) && in_range(2, 0x80, 0xBF) ? 3 : 0;
        else if (b == 0xED) n = in_range(1, 0x80, 0x9F) && in_range(2, 0x80, 0xBF) ? 3 : 0;
        else if (b == 0xF0) n = in_range(1, 0x90, 0xBF) && in_range(2, 0x80, 0xBF) && in_range(3, 0x80, 0xBF) ? 4 : 0;
        else if (b >= 0xF1 && b <= 0xF3)
            n = in_range(1, 0x80, 0xBF) && in_range(2, 0x80, 0xBF) && in_range(3, 0x80, 0xBF) ? 4 : 0;
        else if (b == 0xF4) n = in_range(1, 0x80, 0x8F) && in_range(2, 0x80, 0xBF) && in_range(3, 0x80, 0xBF) ? 4 : 0;
        if (n == 0) return false;
        i += n;
    }
    return high;
}

inline Decision Decide(std::string_view in) {
    auto at = [&](std::size_t i) { return i < in.size() ? static_cast<unsigned char>(in[i]) : 0x100u; };
    Decision d;
    if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return {Mode::kNone, false, false, 3};
    if (at(0) == 0xFF && at(1) == 0xFE) return {Mode::kNone, true, false, 2};
    if (at(0) == 0xFE && at(1) == 0xFF) return {Mode::kNone, true, true, 2};
    if (in.size() >= 4 && at(0) != 0 && at(1) == 0 && at(3) == 0) return {Mode::kNone, true, false, 0};
    if (in.size() >= 4 && at(0) == 0 && at(1) != 0 && at(2) == 0) return {Mode::kNone, true, true, 0};
    std::string charValue;
    bool gedc = false, seven = false, charSeen = false, versionSeen = false;
    const std::vector<std::string> lines = Lines(in), head = HeaderLines(lines);
    for (const std::string& raw : head) {
        std::string l = text::TrimTrailingBlanks(raw);
        if (StartsWith(l, "1 ")) gedc = l == "1 GEDC";
        if (gedc && !versionSeen && StartsWith(l, "2 VERS ")) {
            versionSeen = true;  // the first version of the header's GEDC counts: 7, 7.0, 7.1.2, not 70
            std::string v = UpperTrim(l.substr(7));
            seven = StartsWith(v, "7") && (v.size() == 1 || !std::isdigit(static_cast<unsigned char>(v[1])));
        }
        if (!charSeen && StartsWith(l, "1 CHAR ")) {
            charSeen = true;
            charValue = UpperTrim(l.substr(7));
        }
    }
    if (seven || StartsWith(charValue, "UTF-8") || charValue == "UTF8") {
        d.mode = Mode::kNone;
    } else if (StartsWith(charValue, "ANSEL")) {
        // Bytes that ANSEL leaves unassigned: not ANSEL, nothing folded.
        const bool ansel =
            std::all_of(in.begin(), in.end(), [](char c) { return AnselHas(static_cast<unsigned char>(c)); });
        d.mode = ansel ? Mode::kAnsel : Mode::kNone;
    } else if (!charSeen && Utf8WithHighBytes(in)) {
        d.mode = Mode::kNone;
        d.addCharLine = !lines.empty() && text::TrimTrailingBlanks(lines[0]) == "0 HEAD";
    } else if (const gedcom::Charset named = gedcom::CharsetFromName(charValue);
               charSeen && named != gedcom::Charset::kWindows1252 && named != gedcom::Charset::kCp437 &&
               named != gedcom::Charset::kAscii && Utf8WithHighBytes(in)) {
        // A name of no one-byte set over UTF-8: nothing folded.
        d.mode = Mode::kNone;
    }
    return d;
}

// The lines of the input as text: a UTF-16 file decoded, its CHAR line
// made UTF-8 (or one added after "0 HEAD").
inline std::vector<std::string> TextLines(std::string_view in, const Decision& d) {
    if (!d.utf16) return Lines(in);
    std::vector<std::string> lines = Lines(gedcom::Utf16ToUtf8(in.substr(d.bom), d.bigEndian));
    const std::size_t head = HeaderLines(lines).size();
    for (std::size_t i = 0; i < head; ++i)
        if (StartsWith(text::TrimTrailingBlanks(lines[i]), "1 CHAR")) {
            lines[i] = "1 CHAR UTF-8";
            return lines;
        }
    if (!lines.empty() && text::TrimTrailingBlanks(lines[0]) == "0 HEAD")
        lines.insert(lines.begin() + 1, "1 CHAR UTF-8");
    return lines;
}

// ANSEL's special letters and signs in their plain form; combining marks
// and the rest from 127 up dropped (the tilde is ASCII).
inline std::string AnselPlain(unsigned char b) {
    static const std::map<int, std::string> plain = {
        {0xA1, "L"},   {0xA2, "O"},   {0xA3, "D"},  {0xA4, "TH"}, {0xA5, "AE"}, {0xA6, "OE"},  {0xA7, "'"},
        {0xA8, "."},   {0xAA, "(R)"}, {0xAB, "+-"}, {0xAC, "O"},  {0xAD, "U"},  {0xAE, "'"},   {0xB0, "'"},
        {0xB1, "l"},   {0xB2, "o"},   {0xB3, "d"},  {0xB4, "th"}, {0xB5, "ae"}, {0xB6, "oe"},  {0xB7, "\""},
        {0xB8, "i"},   {0xB9, "L"},   {0xBA, "d"},  {0xBC, "o"},  {0xBD, "u"},  {0xC1, "l"},   {0xC2, "(P)"},
        {0xC3, "(c)"}, {0xC4, "#"},   {0xC5, "?"},  {0xC6, "!"},  {0xC7, "ss"}, {0xC8, "EUR"}, {0xCD, "e"},
        {0xCE, "o"},   {0xCF, "ss"}};
    auto it = plain.find(b);
    return it == plain.end() ? "" : it->second;
}

inline std::string Fold(const std::string& t, Mode mode, bool continued) {
    if (std::none_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) >= 126; })) return t;
    std::string s = t;
    if (mode == Mode::kAnsel) {
        s.clear();
        for (char c : t) {
            unsigned char b = static_cast<unsigned char>(c);
            s += b < 127 ? std::string(1, c) : AnselPlain(b);
        }
        return continued ? s : text::TrimTrailingBlanks(s);
    }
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
    return continued ? s : text::TrimTrailingBlanks(s);
}
inline std::string Fold(const std::string& t) { return Fold(t, Mode::kAnsi, false); }

// " 2 CONC text", "2 CONC", "2   CONC x": a level of 1 or more, blanks,
// CONC, then a blank or nothing.
inline bool IsConc(const std::string& l) {
    std::size_t i = l.find_first_not_of(' ');
    if (i == std::string::npos || !std::isdigit(static_cast<unsigned char>(l[i]))) return false;
    std::size_t e = l.find_first_not_of("0123456789", i);
    if (e == std::string::npos || l[e] != ' ') return false;
    if (l.substr(i, e - i).find_first_not_of('0') == std::string::npos) return false;
    e = l.find_first_not_of(' ', e);
    return e != std::string::npos && l.compare(e, 4, "CONC") == 0 && (l.size() == e + 4 || l[e + 4] == ' ');
}

// The identifier between the first two "@" of a level-0 line.
inline std::string Xref(const std::string& l) {
    if (!StartsWith(l, "0 @")) return "";
    std::size_t close = l.find('@', 3);
    return close == std::string::npos ? "" : l.substr(3, close - 3);
}

// Level, optional @XREF@, tag, value, one blank between each: the value's
// identifier when the value is exactly @ID@; the position of ID in pos.
inline std::string Pointer(const std::string& l, std::size_t* pos = nullptr) {
    std::size_t i = l.find_first_not_of(' ');
    if (i == std::string::npos) return "";
    std::size_t e = l.find_first_not_of("0123456789", i);
    if (e == i || e == std::string::npos || l[e] != ' ') return "";
    std::size_t p = e + 1;
    if (p < l.size() && l[p] == '@') {
        std::size_t close = l.find('@', p + 1);
        if (close == std::string::npos || close + 1 >= l.size() || l[close + 1] != ' ') return "";
        p = close + 2;
    }
    std::size_t tagEnd = l.find(' ', p);
    if (tagEnd == p || tagEnd == std::string::npos) return "";
    std::string value = l.substr(tagEnd + 1);
    if (value.size() < 3 || value.front() != '@' || value.back() != '@' || value[1] == '#') return "";
    std::string id = value.substr(1, value.size() - 2);
    if (id.find('@') != std::string::npos) return "";
    if (pos) *pos = tagEnd + 2;
    return id;
}

// Every line as it is written out, and whether it begins a record; the
// trailer lines apart (one is written last).
struct OutLine {
    std::string text;
    char kind = 0;  // 'I', 'F' for a record header
};
struct Transformed {
    std::vector<OutLine> lines;
    int trailers = 0;
};

inline Transformed TransformAll(std::string_view in) {
    const Decision d = Decide(in);
    const std::vector<std::string> lines = TextLines(in, d);
    Transformed t;
    bool declared = d.mode == Mode::kNone;
    // Every level-0 identifier of the input as read, and how many lines head
    // it; the renamed records in input order (their line, old identifier
    // and letter).
    std::map<std::string, int> asRead;
    struct Renaming {
        std::size_t line;
        std::string old;
        char letter;
    };
    std::vector<Renaming> renamings;
    const std::size_t charLineAt = d.addCharLine ? HeaderLines(lines).size() : lines.size() + 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == charLineAt) t.lines.push_back(OutLine{"1 CHAR UTF-8", 0});
        const std::string trimmed = text::TrimTrailingBlanks(lines[i]);
        const bool continued = i + 1 < lines.size() && IsConc(lines[i + 1]);
        std::string l = continued ? lines[i] : trimmed;
        if (Declares(trimmed)) declared = true;
        if (!declared) l = Fold(l, d.mode, continued);
        std::string fixed = FixHeader(l);
        OutLine o;
        o.kind = StartsWith(fixed, "0 @I") ? 'I' : StartsWith(fixed, "0 @F") ? 'F' : 0;
        if (fixed != l && o.kind && !Xref(fixed).empty()) {
            const std::string old = Xref(fixed).substr(1);
            renamings.push_back({t.lines.size(), old, fixed[3]});
            if (!old.empty()) ++asRead[old];
        } else if (!Xref(fixed).empty()) {
            ++asRead[Xref(fixed)];
        }
        o.text = fixed;
        if (o.text == "0 TRLR") ++t.trailers;
        else t.lines.push_back(o);
    }
    if (charLineAt == lines.size()) t.lines.push_back(OutLine{"1 CHAR UTF-8", 0});
    // A new name that is taken (by a line as read, or given to an earlier
    // record) gets "_2", "_3" ... before its "@"; pointers follow a record
    // that alone had its identifier.
    std::set<std::string> given;
    std::map<std::string, std::string> follow;
    for (const Renaming& r : renamings) {
        const std::string plain = std::string(1, r.letter) + r.old;
        std::string name = plain;
        for (int k = 2; asRead.count(name) || given.count(name); ++k) name = plain + "_" + std::to_string(k);
        given.insert(name);
        if (name != plain) t.lines[r.line].text.insert(3 + plain.size(), name.substr(plain.size()));
        if (!r.old.empty() && asRead[r.old] == 1) follow[r.old] = name;
    }
    for (OutLine& o : t.lines) {
        std::size_t pos = 0;
        std::string id = Pointer(o.text, &pos);
        if (!id.empty() && follow.count(id)) o.text.replace(pos, id.size(), follow[id]);
    }
    return t;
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
    const Transformed t = TransformAll(in);
    for (const OutLine& l : t.lines) {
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
    if (t.trailers) out += "0 TRLR\r\n";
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
        lines.push_back(l);
        p = e + 2;
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].empty() && lines[i].back() == ' ' && !(i + 1 < lines.size() && IsConc(lines[i + 1])))
            return "trailing blank in line " + lines[i];
    // Every input line, transformed, exactly once; the trailer once, last.
    std::map<std::string, long> count;
    const Transformed t = TransformAll(in);
    for (const OutLine& l : t.lines) ++count[l.text];
    if (t.trailers) {
        if (lines.empty() || lines.back() != "0 TRLR") return "the trailer is not the last line";
        lines.pop_back();
    }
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
    const Decision d = Decide(in);
    // Header lines that decide the character set and change when folded.
    if (!d.utf16)
        for (const std::string& l : HeaderLines(Lines(in)))
            if ((StartsWith(l, "1 CHAR") || StartsWith(l, "1 GEDC") || StartsWith(l, "2 VERS")) &&
                std::any_of(l.begin(), l.end(), [](char c) { return static_cast<unsigned char>(c) >= 126; }))
                return false;
    // A UTF-16 text that is no GEDCOM (no "0 HEAD" to give a CHAR line)
    // comes out as UTF-8 that nothing declares.
    if (d.utf16) return Decide(Normalise(in)).mode == Mode::kNone;
    if (d.mode == Mode::kNone) return true;
    // Folded lines that leave UTF-8 which no CHAR line declares: read as
    // UTF-8 the second time.
    if (Decide(Normalise(in)).mode != d.mode) return false;
    for (std::string l : Lines(in)) {
        l = text::TrimTrailingBlanks(l);
        if (Declares(l)) return !record;
        if (!record && StartsWith(FixHeader(Fold(l)), "0 @I")) record = true;
        if (!record && StartsWith(FixHeader(Fold(l)), "0 @F")) record = true;
    }
    return true;
}

}  // namespace reference
