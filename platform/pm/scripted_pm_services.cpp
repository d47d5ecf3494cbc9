// The scripted stand-in for the boxes, dialogs, alarm and editor.
#include "platform/pm/scripted_pm_services.h"

// Puts itself in place of the real services on construction, then logs each call and takes its
// answer from the front of a queue for that kind of call. The queues are independent, so a box
// never uses up an editor's answer. One mutex guards scripts and records, since code under test
// may call from several threads.
ScriptedPmServices::ScriptedPmServices() { SetPmServicesForTesting(this); }

// Brings back the real services, not a double set earlier, so the lifetimes of two such objects
// should not overlap.
ScriptedPmServices::~ScriptedPmServices() { SetPmServicesForTesting(nullptr); }

void ScriptedPmServices::AnswerBox(int button) {
    std::lock_guard<std::mutex> hold(lock_);
    boxAnswers_.push_back(button);
}

// The path matters only with kDialogOk; for other results it is dropped.
void ScriptedPmServices::AnswerFileDialog(int result, std::string path) {
    std::lock_guard<std::mutex> hold(lock_);
    fileAnswers_.push_back({result, std::move(path)});
}

void ScriptedPmServices::AnswerFontDialog(int result, FontRecord font) {
    std::lock_guard<std::mutex> hold(lock_);
    fontAnswers_.push_back({result, font});
}

void ScriptedPmServices::AnswerEditor(int result) {
    std::lock_guard<std::mutex> hold(lock_);
    editorAnswers_.push_back(result);
}

// Hands out a copy made under the lock, so a test can inspect it while other threads go on
// calling.
std::vector<BoxRequest> ScriptedPmServices::Boxes() const {
    std::lock_guard<std::mutex> hold(lock_);
    return boxes_;
}

std::vector<FileDialogRequest> ScriptedPmServices::FileDialogs() const {
    std::lock_guard<std::mutex> hold(lock_);
    return fileDialogs_;
}

std::vector<std::string> ScriptedPmServices::FontDialogTitles() const {
    std::lock_guard<std::mutex> hold(lock_);
    return fontTitles_;
}

std::vector<AlarmKind> ScriptedPmServices::Alarms() const {
    std::lock_guard<std::mutex> hold(lock_);
    return alarms_;
}

std::vector<std::string> ScriptedPmServices::EditedFiles() const {
    std::lock_guard<std::mutex> hold(lock_);
    return editedFiles_;
}

int ScriptedPmServices::ToneCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return tones_;
}

// The request is recorded before the script is consulted, so unscripted boxes show up in Boxes()
// too. A scripted answer is returned without checking that the box offers that button.
int ScriptedPmServices::ShowBox(const BoxRequest& request) {
    std::lock_guard<std::mutex> hold(lock_);
    boxes_.push_back(request);
    if (boxAnswers_.empty()) {
        return DefaultBoxAnswer(request);
    }
    const int answer = boxAnswers_.front();
    boxAnswers_.pop_front();
    return answer;
}

int ScriptedPmServices::ShowFileDialog(const FileDialogRequest& request, std::string* chosen) {
    std::lock_guard<std::mutex> hold(lock_);
    fileDialogs_.push_back(request);
    if (fileAnswers_.empty()) {
        return kDialogCancel;
    }
    FileAnswer answer = fileAnswers_.front();
    fileAnswers_.pop_front();
    // As with the real dialog, the caller's string changes only on OK.
    if (answer.result == kDialogOk) {
        *chosen = answer.path;
    }
    return answer.result;
}

int ScriptedPmServices::ShowFontDialog(const std::string& title, FontRecord* font) {
    std::lock_guard<std::mutex> hold(lock_);
    fontTitles_.push_back(title);
    if (fontAnswers_.empty()) {
        return kDialogCancel;
    }
    FontAnswer answer = fontAnswers_.front();
    fontAnswers_.pop_front();
    if (answer.result == kDialogOk) {
        *font = answer.font;
    }
    return answer.result;
}

void ScriptedPmServices::SoundAlarm(AlarmKind kind) {
    std::lock_guard<std::mutex> hold(lock_);
    alarms_.push_back(kind);
}

// Only the number of tones is kept, not pitch or length.
void ScriptedPmServices::SoundTone(int, int) {
    std::lock_guard<std::mutex> hold(lock_);
    ++tones_;
}

int ScriptedPmServices::LaunchEditor(const std::string& file) {
    std::lock_guard<std::mutex> hold(lock_);
    editedFiles_.push_back(file);
    // With no script left, the launch counts as successful.
    if (editorAnswers_.empty()) {
        return 0;
    }
    const int answer = editorAnswers_.front();
    editorAnswers_.pop_front();
    return answer;
}
