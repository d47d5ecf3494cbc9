// A test double for the boxes, dialogs, alarm and editor: it records every call and answers
// from a script. While an object lives it stands in for the real services. An empty script
// answers a box with its default button and cancels a file or font dialog.
#pragma once
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/pm/pm_services.h"

class ScriptedPmServices : public PmServices {
public:
    ScriptedPmServices();
    ~ScriptedPmServices() override;

    // The script: answers given in order, one per call of the kind.
    void AnswerBox(int button);
    void AnswerFileDialog(int result, std::string path = {});
    void AnswerFontDialog(int result, FontRecord font = {});
    void AnswerEditor(int result);

    // What was asked.
    std::vector<BoxRequest> Boxes() const;
    std::vector<FileDialogRequest> FileDialogs() const;
    std::vector<std::string> FontDialogTitles() const;
    std::vector<AlarmKind> Alarms() const;
    std::vector<std::string> EditedFiles() const;
    int ToneCount() const;

    int ShowBox(const BoxRequest& request) override;
    int ShowFileDialog(const FileDialogRequest& request, std::string* chosen) override;
    int ShowFontDialog(const std::string& title, FontRecord* font) override;
    void SoundAlarm(AlarmKind kind) override;
    void SoundTone(int hertz, int milliseconds) override;
    int LaunchEditor(const std::string& file) override;

private:
    struct FileAnswer {
        int result;
        std::string path;
    };
    struct FontAnswer {
        int result;
        FontRecord font;
    };
    mutable std::mutex lock_;
    std::deque<int> boxAnswers_;
    std::deque<FileAnswer> fileAnswers_;
    std::deque<FontAnswer> fontAnswers_;
    std::deque<int> editorAnswers_;
    std::vector<BoxRequest> boxes_;
    std::vector<FileDialogRequest> fileDialogs_;
    std::vector<std::string> fontTitles_;
    std::vector<AlarmKind> alarms_;
    std::vector<std::string> editedFiles_;
    int tones_ = 0;
};
