// The DOS file numbers: sequential text files opened under a number, read
// and written line by line, closed one by one or all at once. Reading: CR LF,
// a lone CR and a lone LF each end a line; NUL bytes are dropped; the last
// line needs no line end. Writing: every line ends with CR LF.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "platform/text_lines.h"

namespace dos {

class Files {
public:
    ~Files();
    // OPEN ... FOR INPUT AS #number. kFileNotFound / kPathNotFound / ...
    void OpenForInput(int number, const std::string& dosPath);
    // OPEN ... FOR OUTPUT AS #number: an existing file is replaced when the
    // file is closed (it is written under a temporary name until then).
    void OpenForOutput(int number, const std::string& dosPath);
    bool AtEnd(int number);
    // LINE INPUT #number; kInputPastEnd at the end of the file.
    std::string ReadLine(int number);
    // PRINT #number, line: the text and CR LF.
    void WriteLine(int number, const std::string& line);
    void Close(int number);
    // CLOSE: every open file, flushed; a write failure is reported.
    void CloseAll();
    int OpenCount() const { return static_cast<int>(open_.size()); }

    struct File {
        std::FILE* stream = nullptr;  // output, into temp until closed
        std::unique_ptr<platform::TextFileReader> input;
        bool output = false;
        std::string name;  // the host path
        std::string temp;
        unsigned mode = 0;
    };

private:
    File& Get(int number, const char* operation);
    std::map<int, File> open_;
};

// The files of this run.
Files& OpenFiles();

}  // namespace dos
