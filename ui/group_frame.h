// A group frame drawn the classic way: an etched line half a text line below the top, the
// caption on the line near the left edge. Children are placed at absolute positions.
#pragma once

#include <QGroupBox>

namespace brenik::ui {

class TGroupFrame : public QGroupBox {
  public:
    using QGroupBox::QGroupBox;
    // The caption's text width in the frame's font (0 when there is none); the caption's place
    // and the frame labels after it are window rules (window/window_rules.h).
    int CaptionWidth() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace brenik::ui
