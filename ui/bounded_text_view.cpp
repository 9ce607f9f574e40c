#include "ui/bounded_text_view.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace brenik {

TBoundedTextView::TBoundedTextView(QPlainTextEdit* edit, int maxBlocks, qsizetype maxChars)
    : edit_(edit), maxBlocks_(maxBlocks < 4 ? 4 : maxBlocks), maxChars_(maxChars) {}

QString TBoundedTextView::RemovedNotice(qint64 lines) {
    return QStringLiteral("[%1 older lines removed; this view keeps the newest lines]").arg(lines);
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
    int blocks = doc->blockCount();
    qsizetype chars = doc->characterCount();
    if (blocks <= maxBlocks_ && chars <= maxChars_) return;

    const int keepBlocks = maxBlocks_ / 4 * 3;
    const qsizetype keepChars = maxChars_ / 4 * 3;
    QTextBlock first = doc->begin();
    if (removed_ > 0) {  // the notice goes and comes back with the new count
        blocks -= 1;
        chars -= first.length();
        first = first.next();
    }
    QTextBlock end = first;
    qint64 lines = 0;
    // The newest line always stays, however long it is.
    while (end.isValid() && end.next().isValid() && (blocks > keepBlocks || chars > keepChars)) {
        chars -= end.length();
        --blocks;
        ++lines;
        end = end.next();
    }
    if (lines == 0) return;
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

}  // namespace brenik
