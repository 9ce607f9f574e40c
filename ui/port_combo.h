// The serial port list cbb_SelectCom: a drop-down list that reports when it drops down (to
// refill itself first) and when it closes up.
#pragma once

#include <QComboBox>

namespace brenik::ui {

class TPortCombo : public QComboBox {
    Q_OBJECT
  public:
    using QComboBox::QComboBox;

    void showPopup() override {
        emit DroppingDown();
        dropped_ = true;
        QComboBox::showPopup();
    }
    // Also called when the list is hidden or destroyed; only a drop-down that was open
    // reports its close-up.
    void hidePopup() override {
        QComboBox::hidePopup();
        if (dropped_) {
            dropped_ = false;
            emit ClosedUp();
        }
    }

  signals:
    void DroppingDown();
    void ClosedUp();

  private:
    bool dropped_ = false;
};

}  // namespace brenik::ui
