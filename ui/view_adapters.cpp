/*
 * Implements the presenter's view interfaces over Qt widgets, converting between std::string and
 * QString with fromStdString and toStdString. Written text passes through ViewText to the bounded
 * views; reads come straight from the widgets. Out-of-range indexes select nothing, and
 * out-of-range rows read as empty strings.
 */
#include "ui/view_adapters.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>

namespace brenik::ui {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QString ViewText(const std::string& text) {
    QString s = Q(text);
    // CR LF must be replaced before a lone CR: the other order would turn "a\r\nb" into "a\n\nb",
    // two line breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Text views

void TTextViews::LogAdd(const std::string& text) {
    logView_.Append(ViewText(text));
}

void TTextViews::LogSet(const std::string& text) {
    logView_.Set(ViewText(text));
}

void TTextViews::HexAdd(const std::string& text) {
    hexView_.Append(ViewText(text));
}

void TTextViews::HexSet(const std::string& text) {
    hexView_.Set(ViewText(text));
}

QString TTextViews::LogText() const {
    // The text as the widget holds it, with single \n breaks, not the CR LF of the texts given to
    // LogAdd and LogSet.
    return log_->toPlainText();
}

QString TTextViews::HexText() const {
    return hex_->toPlainText();
}

// ---------------------------------------------------------------------------------------------
// Device list

void TDeviceListView::ClearRows() {
    list_->clear();
}

void TDeviceListView::AddRow(const std::string& ip, const std::string& mac,
                             const std::string& version) {
    auto* item = new QTreeWidgetItem(QStringList{Q(ip), Q(mac), Q(version)});
    // Without the editable or checkable flags, rows can be selected but not edited in place.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    list_->addTopLevelItem(item);
}

int TDeviceListView::RowCount() const {
    return list_->topLevelItemCount();
}

int TDeviceListView::SelectedRow() const {
    const auto selected = list_->selectedItems();
    if (selected.isEmpty()) return -1;
    // The first item of the selection gives the row; -1 when nothing is selected.
    return list_->indexOfTopLevelItem(selected.first());
}

void TDeviceListView::SelectRow(int row) {
    // A negative or too-large row, such as -1, clears the selection instead of failing.
    if (row < 0 || row >= RowCount()) {
        list_->clearSelection();
        return;
    }
    QTreeWidgetItem* item = list_->topLevelItem(row);
    // The item becomes the current item and is also marked selected, so SelectedRow reports it,
    // and it is scrolled into view.
    list_->setCurrentItem(item);
    item->setSelected(true);
    list_->scrollToItem(item);
}

std::string TDeviceListView::RowIp(int row) const {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    // topLevelItem gives null past the last row, which reads as an empty string. Column 0 holds
    // the IP and column 1 the MAC.
    return item != nullptr ? item->text(0).toStdString() : std::string();
}

std::string TDeviceListView::RowMac(int row) const {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    return item != nullptr ? item->text(1).toStdString() : std::string();
}

// ---------------------------------------------------------------------------------------------
// Port list

void TPortListView::ClearItems() {
    combo_->clear();
}

void TPortListView::AddItem(const std::string& text) {
    combo_->addItem(Q(text));
}

std::vector<std::string> TPortListView::Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < combo_->count(); ++i) items.push_back(combo_->itemText(i).toStdString());
    return items;
}

int TPortListView::SelectedIndex() const {
    return combo_->currentIndex();
}

void TPortListView::SelectIndex(int index) {
    // The same range rule as TDeviceListView::SelectRow: an index outside the items selects
    // nothing.
    combo_->setCurrentIndex(index >= 0 && index < combo_->count() ? index : -1);
}

std::string TPortListView::SelectedText() const {
    // With no item selected the answer is an empty string, whatever currentText would give.
    return combo_->currentIndex() >= 0 ? combo_->currentText().toStdString() : std::string();
}

// ---------------------------------------------------------------------------------------------
// Reply timer

void TReplyTimer::Enable() {
    // Enabling an enabled timer does not restart its interval.
    if (!timer_->isActive()) timer_->start();
}

void TReplyTimer::Disable() {
    timer_->stop();
}

bool TReplyTimer::IsEnabled() const {
    return timer_->isActive();
}

}  // namespace brenik::ui
