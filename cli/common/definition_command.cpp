// The option parser and the add/modify/delete run of the task and job-queue front-ends.
#include "cli/common/definition_command.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "include/qel_api.h"

namespace qelcli {

namespace {

// Requires a character after the prefix, so callers may read word[1] once this holds; a lone "/"
// or "-" is not taken as an option.
bool HasPrefix(std::string_view word) {
    return word.size() >= 2 && (word[0] == '/' || word[0] == '-');
}

// Looks only at the first letter, in either case. A word can pass here and still match no table
// entry, which is why ParseOptions calls FindOption afterwards.
bool KnownLetter(const DefinitionCommand& command, std::string_view word) {
    return HasPrefix(word) && std::strchr(command.optionLetters, Capital(word[1])) != nullptr;
}

// The option that the word names by its letters and form, whatever its value.
const OptionEntry* FindOption(const DefinitionCommand& command, std::string_view word) {
    // Besides rejecting foreign letters, this guarantees that word[1] exists for the comparisons
    // below.
    if (!KnownLetter(command, word)) return nullptr;
    for (std::size_t i = 0; i < command.optionCount; ++i) {
        const OptionEntry& option = command.options[i];
        const std::size_t keyLength = std::strlen(option.key);
        if (option.key[0] != Capital(word[1])) continue;
        // The size test must come first, as word[2] may not exist. Keys are taken to have one or
        // two letters; a third would never be compared.
        if (keyLength == 2 && (word.size() < 3 || Capital(word[2]) != option.key[1])) continue;
        if (option.kind == OptionKind::Flag) {
            if (word.size() == 1 + keyLength) return &option;
        } else if (word.size() > 1 + keyLength && word[1 + keyLength] == ':') {
            return &option;
        }
    }
    return nullptr;
}

// A word that starts with an option's prefix and letters but is not in that option's form:
// a value option without its colon (/MC5, /E1EV1) or a flag with more behind it (/Cx).
bool MalformedOption(const DefinitionCommand& command, std::string_view word) {
    // Ask FindOption first: with keys "P" and "PN" in one table, the valid word "/PN:x" would
    // count as malformed here, because "P" is not followed by a colon.
    if (!KnownLetter(command, word)) return false;
    for (std::size_t i = 0; i < command.optionCount; ++i) {
        const OptionEntry& option = command.options[i];
        const std::size_t keyLength = std::strlen(option.key);
        if (word.size() < 1 + keyLength) continue;
        bool sameLetters = true;
        for (std::size_t k = 0; k < keyLength; ++k)
            sameLetters = sameLetters && Capital(word[1 + k]) == option.key[k];
        if (!sameLetters) continue;
        // For a value option, the size comparison also keeps word[1 + keyLength] from being read
        // past the end of the word.
        if (option.kind == OptionKind::Flag ? word.size() > 1 + keyLength
                                            : word.size() == 1 + keyLength || word[1 + keyLength] != ':')
            return true;
    }
    return false;
}

// An absolute path rather than an option: a word with a second "/" (/srv/backup), or one
// that names an entry of the root directory (/work, /dev).
bool AbsolutePath(std::string_view word) {
    // The search starts at index 1 to pass over the leading slash. This test needs no file system,
    // so a path with a second slash counts even when nothing exists there.
    if (word.find('/', 1) != std::string_view::npos) return true;
    // From here the answer depends on the machine: the same word can be text where the entry
    // exists and a refused option where it doesn't. A failing stat, for whatever reason, means no
    // path.
    struct stat entry {};
    return ::stat(std::string(word).c_str(), &entry) == 0;
}

// A word that ends the text of a Words option: one of the program's own options written with
// "/", or a malformed one that is no absolute path, which the next step then refuses. Other
// words starting with "/", such as absolute paths, and words starting with "-" belong to the
// text.
bool EndsWords(const DefinitionCommand& command, std::string_view word) {
    if (word.empty() || word[0] != '/') return false;
    if (FindOption(command, word) != nullptr) return true;
    return MalformedOption(command, word) && !AbsolutePath(word);
}

void PrintSyntax(const DefinitionCommand& command) {
    std::fputs(command.syntaxText, stdout);
    std::fflush(stdout);
}

// The format must hold exactly one %s. The text is copied into a string first because a
// string_view need not end in a zero byte. Returning the code lets callers report and leave in one
// statement.
int32_t BadParameter(const DefinitionCommand& command, const char* format,
                     std::string_view text) {
    std::printf(format, std::string(text).c_str());
    PrintSyntax(command);
    return RC_UNKNOWN_PARAMETER;
}

// Keeps at most size - 1 bytes and zeroes the rest, so the field is always terminated and holds no
// remains of an earlier value. In a field of 8 bytes, a text of 10 keeps its first 7. The field
// size must be at least 1.
void StoreText(void* record, const OptionEntry& option, std::string_view text) {
    char* field = static_cast<char*>(record) + option.offset;
    const std::size_t n = text.size() < option.size - 1 ? text.size() : option.size - 1;
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, option.size - n);
}

// Copies bytes instead of writing through an int32_t pointer, so the offset needs no particular
// alignment.
void StoreInt(void* record, std::size_t offset, int32_t value) {
    std::memcpy(static_cast<char*>(record) + offset, &value, sizeof value);
}

void StoreChar(void* record, const OptionEntry& option, char value) {
    static_cast<char*>(record)[option.offset] = value;
}

// Change words are int32_t values side by side: word 3 starts 12 bytes after changeFlagsOffset.
std::size_t ChangeWordOffset(const DefinitionCommand& command, int changeWord) {
    return command.changeFlagsOffset + static_cast<std::size_t>(changeWord) * sizeof(int32_t);
}

}  // namespace

int32_t ParseOptions(const DefinitionCommand& command, void* record, const Words& words,
                     std::size_t first) {
    for (std::size_t i = first; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (!KnownLetter(command, word))
            return BadParameter(command, "\nInvalid parameter found: %s\n", word);
        const OptionEntry* option = FindOption(command, word);
        if (option == nullptr) return BadParameter(command, "Invalid parameter found: %s\n", word);
        std::string value =
            option->kind == OptionKind::Flag ? std::string() : word.substr(2 + std::strlen(option->key));
        switch (option->kind) {
        case OptionKind::Text:
            StoreText(record, *option, value);
            break;
        case OptionKind::Path:
            StoreText(record, *option, CallersPath(value));
            break;
        case OptionKind::Words:
            while (i + 1 < words.size() && !EndsWords(command, words[i + 1]))
                value += ' ' + words[++i];
            StoreText(record, *option, value);
            break;
        case OptionKind::Number: {
            int32_t number = 0;
            if (!ParseWholeNumber(value, option->minimum, option->maximum, number))
                return BadParameter(command, "Invalid parameter found: %s\n", word);
            StoreInt(record, option->offset, number);
            break;
        }
        case OptionKind::Letter:
            StoreChar(record, *option, FirstChar(value));
            break;
        case OptionKind::Flag:
            StoreInt(record, option->offset, 1);
            break;
        case OptionKind::Choice: {
            const ChoiceWord* choice = option->choices;
            while (choice->word != nullptr && value != choice->word) ++choice;
            if (choice->word == nullptr) return BadParameter(command, command.badChoiceFormat, value);
            StoreChar(record, *option, choice->letter);
            break;
        }
        }
        StoreInt(record, ChangeWordOffset(command, option->changeWord), 1);
    }
    return 0;
}

int32_t RunDefinitionCommand(const DefinitionCommand& command, DefinitionTarget& target,
                             const Words& words) {
    if (words.empty()) {
        PrintNotEnoughParameters(command.programName);
        PrintSyntax(command);
        return RC_NOT_ENOUGH_PARAMETERS;
    }
    target.Init();
    const char action = Capital(FirstChar(words[0]));
    int32_t rc = 0;
    switch (action) {
    case 'A':
    case 'M':
        if (words.size() < 2) {
            PrintNotEnoughParameters(command.programName);
            PrintSyntax(command);
            return RC_NOT_ENOUGH_PARAMETERS;
        }
        target.SetName(words[1]);
        rc = ParseOptions(command, target.Record(), words, 2);
        if (rc != 0) return rc;
        rc = action == 'A' ? target.Add() : target.Modify();
        break;
    case 'D':
        if (words.size() < 2) {
            std::printf("\nInvalid syntax, not enough parameters.\n");
            PrintResultLine(command.programName, RC_NOT_ENOUGH_PARAMETERS);
            PrintSyntax(command);
            return RC_NOT_ENOUGH_PARAMETERS;
        } else {
            std::string name = words[1];
            rc = target.Remove(name.data());
        }
        break;
    default:
        PrintSyntax(command);
        rc = RC_INVALID_ACTION;
        break;
    }
    if (rc != 0) {
        PrintQELAPIErrMsg(rc);
        if (action == 'A' || action == 'M') target.ExplainRefusal(rc);
    } else {
        const char* done = action == 'A' ? "added" : action == 'M' ? "modified" : "deleted";
        std::printf("%s %s.\n", command.noun, done);
        std::fflush(stdout);
        if (action == 'A') rc = target.AfterAdd();
    }
    PrintResultLine(command.programName, rc);
    return rc;
}

}  // namespace qelcli
