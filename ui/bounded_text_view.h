// A text view that the program appends lines to, with a bound on what it keeps. In normal use
// the bound is never reached and the view behaves as a plain QPlainTextEdit with no length
// limit. A flood (datagrams arriving without end, a serial line that never falls silent)
// would otherwise grow it until memory runs out: past `maxBlocks` lines or `maxChars`
// characters, the oldest lines are removed (down to three quarters of the bound, so that the
// work is done once per many appends) and the first line says how many were removed.
#pragma once

#include <QString>
#include <QtGlobal>

class QPlainTextEdit;

namespace brenik {

class TBoundedTextView {
  public:
    static constexpr int kMaxBlocks = 20000;
    static constexpr qsizetype kMaxChars = 16 * 1024 * 1024;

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
    // The first line while lines have been removed.
    static QString RemovedNotice(qint64 lines);

  private:
    void Trim();

    QPlainTextEdit* edit_;
    int maxBlocks_;
    qsizetype maxChars_;
    qint64 removed_ = 0;
    // An empty document is either an empty view or a view of one empty line: the latter while
    // the document is still at the revision the last append of an empty text left.
    int emptyLineRevision_ = -1;
};

}  // namespace brenik
