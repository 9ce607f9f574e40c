// A group frame drawn the classic way: an etched line half a text line below the top, the
// caption on the line near the left edge. Children are placed at absolute positions.
#pragma once

#include <QGroupBox>

namespace brenik {

class TGroupFrame : public QGroupBox {
  public:
    using QGroupBox::QGroupBox;
    // The x just right of the caption (8 when there is none).
    int CaptionRight() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace brenik
