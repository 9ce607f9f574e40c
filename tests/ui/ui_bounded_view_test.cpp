// The bounded text views: normal use keeps every line; a flood keeps the newest lines within
// the bound, with one first line that says how many were removed.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QStringList>

#include "ui/bounded_text_view.h"

using namespace brenik;
using namespace brenik::ui;

namespace {

struct Appended {
    QStringList lines;  // every line appended, in order
};

// Appends `count` texts of `linesPer` lines of `width` characters each.
Appended Fill(TBoundedTextView& view, int count, int linesPer, int width) {
    Appended a;
    for (int i = 0; i < count; ++i) {
        QStringList parts;
        for (int l = 0; l < linesPer; ++l) {
            QString line = QStringLiteral("%1.%2 ").arg(i).arg(l);
            line += QString(width - line.size() > 0 ? width - line.size() : 0, QLatin1Char('x'));
            parts << line;
            a.lines << line;
        }
        // The lines of one text are joined with '\n', so one Append adds `linesPer` lines at once,
        // as a multi-line entry would.
        view.Append(parts.join(QLatin1Char('\n')));
    }
    return a;
}

TEST(BoundedTextView, KeepsTheNewestLinesWithinTheBoundAndSaysHowManyWentAway) {
    struct Row {
        const char* name;
        int maxBlocks;
        qsizetype maxChars;
        int count, linesPer, width;
        bool removes;
    } rows[] = {
        {"normal use", TBoundedTextView::kMaxBlocks, TBoundedTextView::kMaxChars, 2000, 3, 40,
         false},
        {"many short lines", 100, 1 << 20, 1000, 1, 10, true},
        {"three-line texts as a datagram adds", 90, 1 << 20, 500, 3, 30, true},
        {"few long lines", 10000, 20000, 200, 1, 1000, true},
        {"one line longer than the whole bound", 10000, 500, 3, 1, 2000, true},
    };
    // Each row gets a fresh edit and view, so counts and bounds from one row never carry into the
    // next.
    for (const auto& row : rows) {
        QPlainTextEdit edit;
        TBoundedTextView view(&edit, row.maxBlocks, row.maxChars);
        const Appended a = Fill(view, row.count, row.linesPer, row.width);
        QStringList shown = edit.toPlainText().split(QLatin1Char('\n'));
        if (!row.removes) {
            EXPECT_EQ(view.RemovedLines(), 0) << row.name;
            EXPECT_EQ(shown, a.lines) << row.name;
            continue;
        }
        ASSERT_GT(view.RemovedLines(), 0) << row.name;
        // When lines were removed, the first shown line must be the view's own notice, built from
        // the same removed count.
        EXPECT_EQ(shown.front(), view.RemovedNotice(view.RemovedLines())) << row.name;
        shown.removeFirst();
        // Exactly the newest lines, nothing lost in the middle and nothing doubled.
        EXPECT_EQ(view.RemovedLines() + shown.size(), a.lines.size()) << row.name;
        EXPECT_EQ(shown, a.lines.mid(a.lines.size() - shown.size())) << row.name;
        EXPECT_LE(edit.document()->blockCount(), row.maxBlocks) << row.name;
        // The character bound is checked only when a single line fits inside it; in the last row
        // one 2000-character line is longer than the 500-character bound.
        if (row.width < row.maxChars) {
            EXPECT_LE(edit.document()->characterCount(), row.maxChars) << row.name;
        }
    }
}

TEST(BoundedTextView, SetReplacesEverythingAndStartsCountingAgain) {
    QPlainTextEdit edit;
    TBoundedTextView view(&edit, 50, 1 << 20);
    Fill(view, 200, 1, 8);
    ASSERT_GT(view.RemovedLines(), 0);
    // Set replaces the text and resets the removed count, so no notice from earlier trimming
    // stays.
    view.Set(QStringLiteral("fresh"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("fresh"));
    EXPECT_EQ(view.RemovedLines(), 0);
    view.Append(QStringLiteral("next"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("fresh\nnext"));
    // After Set with an empty text, the next Append becomes the first line, with no empty line
    // before it.
    view.Set(QString());
    view.Append(QStringLiteral("first"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("first"));
}

TEST(BoundedTextView, AnEmptyTextAppendsAnEmptyLine) {
    struct Row {
        const char* name;
        const char* set;  // the text set first
        QStringList appended;
        QString shown;
    } rows[] = {
        {"empty first line of an empty view", "", {"", "help"}, QStringLiteral("\nhelp")},
        {"only empty lines", "", {"", "", ""}, QStringLiteral("\n\n")},
        {"empty line after a set text", "set", {"", "next"}, QStringLiteral("set\n\nnext")},
        {"text then an empty line", "", {"first", ""}, QStringLiteral("first\n")},
    };
    for (const Row& row : rows) {
        QPlainTextEdit edit;
        TBoundedTextView view(&edit);
        view.Set(QString::fromLatin1(row.set));
        for (const QString& text : row.appended) view.Append(text);
        EXPECT_EQ(edit.toPlainText(), row.shown) << row.name;
        // The block count must be the newlines plus one, so each empty text really adds a block
        // rather than being skipped.
        EXPECT_EQ(edit.document()->blockCount(), row.shown.count(QLatin1Char('\n')) + 1)
            << row.name;
    }

    // A view the user emptied is empty again: the next line is the first.
    QPlainTextEdit edit;
    TBoundedTextView view(&edit);
    view.Append(QString());
    // Typing and then clearing the edit directly, without going through the view, must still leave
    // the view treating it as empty.
    edit.insertPlainText(QStringLiteral("typed"));
    edit.clear();
    view.Append(QStringLiteral("line"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("line"));
}

}  // namespace
