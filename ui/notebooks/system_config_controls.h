// The controls of the System Configuration pages that Qt has no ready form of: check boxes
// and radio buttons of the plain kind (a click only notifies; the page sets the check state
// itself), and a horizontal slider with a scale of ticks and texts below it, whose position
// changes reach the page as (id, SLIDER_POSITION_CHANGED).
#pragma once
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QWidget>

#include <map>
#include <string_view>

// Refuses typed or pasted text whose UTF-8 form is longer than bytes, so that the field's text
// always fits a fixed field of bytes + 1 with its terminator.
void LimitFieldBytes(QLineEdit* field, int bytes);

// The notification of a slider whose position changed (by the user or by the page).
inline constexpr int SLIDER_POSITION_CHANGED = 101;

// A check box that a click does not check or uncheck: it only gives BN_CLICKED.
class PlainCheckBox : public QCheckBox {
public:
    explicit PlainCheckBox(std::string_view text, QWidget* parent = nullptr);

protected:
    void nextCheckState() override {}
};

// A radio button that a click does not check, and that leaves the other buttons of its
// group alone: the page checks and unchecks each button itself.
class PlainRadioButton : public QRadioButton {
public:
    explicit PlainRadioButton(std::string_view text, QWidget* parent = nullptr);

protected:
    void nextCheckState() override {}
};

// A horizontal slider of a number of positions (0 .. positions - 1) over a strip that shows
// each position's tick, as long as the page set it (0: no tick), and the scale texts.
class ScaleSlider : public QWidget {
public:
    ScaleSlider(int positions, QWidget* parent = nullptr);

    QSlider* Slider() const { return slider_; }
    int Positions() const { return positions_; }

    // The tick of one position, or of every position, in pixels.
    void SetTickSize(int position, int length);
    void SetAllTickSizes(int length);
    int TickSize(int position) const;
    // The text shown under one position ("" removes it).
    void SetScaleText(int position, std::string_view text);
    QString ScaleText(int position) const;

private:
    class Scale;
    QSlider* slider_;
    Scale* scale_;
    int positions_;
    std::map<int, int> ticks_;
    std::map<int, QString> texts_;
};
