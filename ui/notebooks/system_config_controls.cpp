// Plain check boxes and radio buttons, and the slider with its scale strip.
#include "ui/notebooks/system_config_controls.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QValidator>
#include <QVBoxLayout>

#include "platform/pm/control_window.h"

namespace {

class ByteLengthValidator : public QValidator {
public:
    ByteLengthValidator(int bytes, QObject* parent) : QValidator(parent), bytes_(bytes) {}
    State validate(QString& input, int&) const override {
        // Counts bytes, not characters: with a limit of 3, "aé" (3 bytes) passes and "éé" (4
        // bytes) does not. Invalid, unlike Intermediate, makes the field refuse the edit at once.
        return input.toUtf8().size() <= bytes_ ? Acceptable : Invalid;
    }

private:
    int bytes_;
};

}  // namespace

void LimitFieldBytes(QLineEdit* field, int bytes) {
    // A character takes at least one byte in UTF-8, so this limit never refuses a text that fits;
    // the validator handles the longer characters.
    field->setMaxLength(bytes);
    field->setValidator(new ByteLengthValidator(bytes, field));
}

PlainCheckBox::PlainCheckBox(std::string_view text, QWidget* parent) : QCheckBox(QtMnemonicText(text), parent) {}

PlainRadioButton::PlainRadioButton(std::string_view text, QWidget* parent)
    : QRadioButton(QtMnemonicText(text), parent) {
    // With auto-exclusion on, setChecked on one button would uncheck its siblings under the same
    // parent, even when the page makes the call.
    setAutoExclusive(false);
}

// The strip below the slider: each tick under the middle of the handle at its position, and
// the scale texts under their ticks, kept inside the strip at both ends.
class ScaleSlider::Scale : public QWidget {
public:
    explicit Scale(ScaleSlider* owner) : QWidget(owner), owner_(owner) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Room for the longest tick, a gap of 2 pixels and one line of text; the width is left to the
    // layout.
    QSize sizeHint() const override { return QSize(0, kLongestTick + 2 + QFontMetrics(font()).height()); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics metrics(font());
        for (int position = 0; position < owner_->Positions(); ++position) {
            const int x = CentreOf(position);
            const int tick = owner_->TickSize(position);
            if (tick > 0) {
                // Both end points are drawn, so a tick of 6 covers rows 0 to 5.
                painter.drawLine(x, 0, x, tick - 1);
            }
            const QString text = owner_->ScaleText(position);
            if (!text.isEmpty()) {
                const int width = metrics.horizontalAdvance(text);
                // In a strip 200 wide, a text of 40 centred at 195 would start at 175 and end at
                // 215, so it moves to 160; centred at 5 it would start at -15 and moves to 0. The
                // left edge is checked last, so a text wider than the strip keeps its beginning.
                int left = x - width / 2;
                left = left + width > this->width() ? this->width() - width : left;
                left = left < 0 ? 0 : left;
                // drawText takes the baseline, hence the ascent below the tick area.
                painter.drawText(left, kLongestTick + 2 + metrics.ascent(), text);
            }
        }
    }

private:
    static constexpr int kLongestTick = 6;

    // The x of the handle's middle at a position, in the strip's coordinates.
    int CentreOf(int position) const {
        // The geometry is asked of the slider's style at each paint, so the ticks follow a resize
        // or a change of style.
        const QSlider* slider = owner_->Slider();
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        option.singleStep = slider->singleStep();
        option.pageStep = slider->pageStep();
        option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
        const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        // The handle's left edge travels the groove less the handle's own width. With a groove of
        // 210, a handle of 10 and five positions, position 2 gives offset 100 of 200, and the
        // middle lies 5 further on.
        const int span = groove.width() - handle.width();
        const int offset = QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), position, span > 0 ? span : 0);
        // The slider and the strip are siblings, so the slider's x less the strip's x converts to
        // strip coordinates.
        return slider->x() + groove.x() + offset + handle.width() / 2 - x();
    }

    ScaleSlider* owner_;
};

// Fewer than two positions become two, so the slider always has a range to move in.
ScaleSlider::ScaleSlider(int positions, QWidget* parent)
    : QWidget(parent), slider_(new QSlider(Qt::Horizontal, this)), scale_(new Scale(this)),
      positions_(positions > 1 ? positions : 2) {
    slider_->setRange(0, positions_ - 1);
    slider_->setSingleStep(1);
    // A page step of 1 makes a click beside the handle move one position as well.
    slider_->setPageStep(1);
    slider_->setTickPosition(QSlider::NoTicks);   // the strip below shows them
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(slider_);
    layout->addWidget(scale_);
}

void ScaleSlider::SetTickSize(int position, int length) {
    if (position >= 0 && position < positions_) {
        // A negative length is kept as 0, no tick; a position outside the range is ignored.
        ticks_[position] = length > 0 ? length : 0;
        scale_->update();
    }
}

void ScaleSlider::SetAllTickSizes(int length) {
    for (int position = 0; position < positions_; ++position) {
        ticks_[position] = length > 0 ? length : 0;
    }
    scale_->update();
}

int ScaleSlider::TickSize(int position) const {
    const auto found = ticks_.find(position);
    // Looked up with find because operator[] would add an entry, which a const method can't do.
    return found == ticks_.end() ? 0 : found->second;
}

void ScaleSlider::SetScaleText(int position, std::string_view text) {
    if (position >= 0 && position < positions_) {
        texts_[position] = Utf8ToQString(text);
        scale_->update();
    }
}

QString ScaleSlider::ScaleText(int position) const {
    const auto found = texts_.find(position);
    // A position without a text gives an empty string, which the strip skips when painting.
    return found == texts_.end() ? QString() : found->second;
}
