// The command line that the task and job-queue front-ends share: an action letter (add,
// modify, delete), a name, and option words ("/" or "-", the option's letters, a colon and the
// value) that fill one record and set its change-flag words. Each front-end describes its
// options in a table and supplies the record's calls; the parsing, the messages and the order
// of the steps live here once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cli/common/front_end.h"

namespace qelcli {

enum class OptionKind {
    Text,    // the value, cut to its field
    Path,    // a Text value naming a file or directory, made absolute against the caller's
             // directory (CallersPath) before it is cut
    Words,   // the value, then each following word up to the next option of the program,
             // joined by single blanks
    Number,  // a whole decimal number inside [minimum, maximum] in an int32_t field
    Letter,  // the first character of the value in a char field
    Flag,    // no value; sets its int32_t field to 1
    Choice,  // one of a list of exact words, stored as the word's letter in a char field
};

struct ChoiceWord {
    const char* word;
    char letter;
};

struct OptionEntry {
    const char* key;        // the letters after the prefix, in capitals: "PN", "D", "I"
    OptionKind kind;
    std::size_t offset;     // of the option's field in the record
    std::size_t size;       // of that field
    int changeWord;         // the word of the record's change flags that the option sets
    const ChoiceWord* choices = nullptr;  // Choice: the words, ended by {nullptr, 0}
    int32_t minimum = 0;    // Number: the smallest and largest value taken
    int32_t maximum = 0;
};

struct DefinitionCommand {
    const char* programName;      // the name of the result line: "QEL_TASK"
    const char* noun;             // of the success texts: "Task" gives "Task added."
    const char* syntaxText;       // written without a newline at its end
    const char* optionLetters;    // the first letters of the options, in capitals
    const OptionEntry* options;
    std::size_t optionCount;
    std::size_t changeFlagsOffset;  // of the int32_t change-flag words in the record
    const char* badChoiceFormat;    // message for a Choice value not in its list (one %s)
};

// The record-specific half of a run: the library's filler and requests for one record.
class DefinitionTarget {
public:
    virtual ~DefinitionTarget() = default;
    virtual void* Record() = 0;
    virtual void Init() = 0;
    virtual void SetName(std::string_view name) = 0;
    virtual int32_t Add() = 0;
    virtual int32_t Modify() = 0;
    virtual int32_t Remove(char* name) = 0;
    // Runs after a successful add, once its success text is written; its result becomes the
    // run's result.
    virtual int32_t AfterAdd() { return 0; }
    // Writes what the library's message of a refused add or modify leaves out, if anything;
    // it runs right after that message.
    virtual void ExplainRefusal(int32_t /*rc*/) {}
};

// Parses the option words from index `first` into the record. Returns 0, or
// RC_UNKNOWN_PARAMETER after writing the message of the first bad word and the syntax text:
// an unknown option, a known option in a form not listed (also where it ends the words of
// a Words option), a Choice word not in its list, or a Number value that is no whole number
// of its range.
int32_t ParseOptions(const DefinitionCommand& command, void* record, const Words& words,
                     std::size_t first);

// The whole run of an add, modify or delete command line: returns the result to exit with.
int32_t RunDefinitionCommand(const DefinitionCommand& command, DefinitionTarget& target,
                             const Words& words);

}  // namespace qelcli
