// A text view that the program appends lines to, with the bound of the window's text views
// (window/bounded_text.h): in normal use it behaves as a plain QPlainTextEdit with no length
// limit; under a flood the oldest lines go and the first line says how many, in the window's
// language.
#pragma once

#include <QString>
#include <QtGlobal>

#include "window/bounded_text.h"

class QPlainTextEdit;

namespace brenik::ui {

class TBoundedTextView {
  public:
    static constexpr int kMaxBlocks = TextBound::kMaxLines;
    static constexpr qsizetype kMaxChars = static_cast<qsizetype>(TextBound::kMaxChars);

    // `edit` must outlive this object.
    explicit TBoundedTextView(QPlainTextEdit* edit, int maxBlocks = kMaxBlocks,
                              qsizetype maxChars = kMaxChars);

    // Appends `text` as a new line (several lines when it holds line breaks); an empty text
    // appends an empty line, also to an empty view.
    void Append(const QString& text);
    // Replaces the whole text; the count of removed lines starts again at 0.
    void Set(const QString& text);

    // Lines removed since the last Set.
    qint64 RemovedLines() const { return removed_; }
    // The language of the notice line (the window's language).
    void SetChinese(bool chinese) { chinese_ = chinese; }
    // The first line while lines have been removed.
    QString RemovedNotice(qint64 lines) const;

  private:
    void Trim();

    QPlainTextEdit* edit_;
    TextBound bound_;
    qint64 removed_ = 0;
    bool chinese_ = false;
    // An empty document is either an empty view or a view of one empty line: the latter while
    // the document is still at the revision the last append of an empty text left.
    int emptyLineRevision_ = -1;
};

}  // namespace brenik::ui
