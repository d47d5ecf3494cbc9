// The Yes/No questions of the dialogs and notebooks. No is the default answer, so that Enter
// on a question never deletes, discards or changes anything; a question about one record
// names it on a line of its own below the question.
#pragma once
#include <string>
#include <string_view>

// Asks the question in the warning box; returns the answer (MBID_YES, MBID_NO, ...).
int AskQuestion(const std::string& question);

// The question with the record's name below it, as the box shows it.
std::string QuestionAbout(const std::string& question, std::string_view name);
int AskQuestionAbout(const std::string& question, std::string_view name);
