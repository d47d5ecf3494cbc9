// Questions asked with No as their default answer.
#include "ui/controls/questions.h"

#include "engine/log/log.h"

// MB_DEFBUTTON2 puts the default on the second button of the Yes/No pair, which is No.
// AskQuestionAbout ends here too, so both kinds of question keep that default.
int AskQuestion(const std::string& question) {
    return ShowMessageBox(MSG_WARNING, question.c_str(), MB_YESNO | MB_DEFBUTTON2);
}

std::string QuestionAbout(const std::string& question, std::string_view name) {
    std::string text(question);
    text.append("\n\n").append(name);
    return text;
}

int AskQuestionAbout(const std::string& question, std::string_view name) {
    return AskQuestion(QuestionAbout(question, name));
}
