#include "ui/bounded_text_view.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace brenik::ui {

TBoundedTextView::TBoundedTextView(QPlainTextEdit* edit, int maxBlocks, qsizetype maxChars)
    : edit_(edit), bound_{maxBlocks, static_cast<std::size_t>(maxChars)} {}

QString TBoundedTextView::RemovedNotice(qint64 lines) const {
    return QString::fromStdString(brenik::RemovedNotice(lines, chinese_));
}

void TBoundedTextView::Append(const QString& text) {
    // appendPlainText puts the first line of an empty document at the top, without a blank
    // line; a document holding one empty line looks empty to it, so the line break after that
    // line is given with the text.
    QTextDocument* doc = edit_->document();
    const bool afterEmptyLine = doc->isEmpty() && doc->revision() == emptyLineRevision_;
    edit_->appendPlainText(afterEmptyLine ? QLatin1Char('\n') + text : text);
    Trim();
    emptyLineRevision_ = doc->isEmpty() ? doc->revision() : -1;
}

void TBoundedTextView::Set(const QString& text) {
    removed_ = 0;
    emptyLineRevision_ = -1;
    edit_->setPlainText(text);
    Trim();
}

void TBoundedTextView::Trim() {
    QTextDocument* doc = edit_->document();
    const int blocks = doc->blockCount();
    const qsizetype chars = doc->characterCount();
    if (blocks <= bound_.maxLines && static_cast<std::size_t>(chars) <= bound_.maxChars) return;
    // Line lengths are asked in order from the top, so walking the blocks once is enough.
    QTextBlock walk = doc->begin();
    int walkIndex = 0;
    const std::int64_t lines =
        LinesToRemove(bound_, blocks, static_cast<std::size_t>(chars), removed_ > 0, [&](int i) {
            while (walkIndex < i) {
                walk = walk.next();
                ++walkIndex;
            }
            return static_cast<std::size_t>(walk.length());
        });
    if (lines == 0) return;
    QTextBlock end = doc->begin();
    if (removed_ > 0) end = end.next();
    for (std::int64_t i = 0; i < lines; ++i) end = end.next();
    removed_ += lines;
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.setPosition(0);
    cursor.setPosition(end.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.insertText(RemovedNotice(removed_));
    cursor.insertBlock();
    cursor.endEditBlock();
}

}  // namespace brenik::ui
