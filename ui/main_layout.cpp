/*
 * Builds the main window from the window layer's description tables. BuildControls creates the
 * widget of each ControlRow under the parent named by an earlier row, and BuildMenus fills the
 * menu bar and the popups. ApplyTexts sets captions and hints in the current language and refits
 * plain labels to their text. PlaceFrameLabels sets labels on a frame's line after its caption.
 * ApplyTexts and PlaceFrameLabels find widgets by object name, so the controls and menus must be
 * built first.
 */
#include "ui/main_layout.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "ui/click_label.h"
#include "ui/group_frame.h"
#include "ui/key_filter.h"
#include "ui/port_combo.h"
#include "ui/ui_fonts.h"
#include "window/dpi_scale.h"
#include "window/window_rules.h"

namespace brenik::ui {

namespace {

using enum ControlKind;

// Object names and captions are decoded as Latin-1; only combo items are decoded as UTF-8.
QString Latin(const char* s) {
    return QString::fromLatin1(s);
}

QString Utf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void SetUpDeviceList(QTreeWidget* list) {
    list->setColumnCount(3);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAllColumnsShowFocus(true);
    list->setAlternatingRowColors(false);
    list->setSortingEnabled(false);
    // The columns keep the fixed widths from DeviceColumns: the last one is not stretched to the
    // viewport, and none can be dragged into another order.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsMovable(false);
    const auto columns = DeviceColumns();
    list->setColumnCount(static_cast<int>(columns.size()));
    for (std::size_t i = 0; i < columns.size(); ++i)
        list->setColumnWidth(static_cast<int>(i), columns[i].width);
    // Rows in a font whose digits are half the CJK width (as SimSun's): the MAC fits. The
    // header keeps the window's font; given first, the header is never laid out in the rows'
    // font only to be laid out again.
    list->header()->setFont(MainFont());
    list->setFont(ListFont());
    // A selected row has the highlight colour whether or not the list has the focus; every
    // other row the window colour.
    QPalette pal = list->palette();
    static_assert(kSelectedRowAlwaysHighlighted);
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    }
    // Base is copied too, so the list keeps its active background when it loses the focus.
    pal.setColor(QPalette::Inactive, QPalette::Base, pal.color(QPalette::Active, QPalette::Base));
    list->setPalette(pal);
    // Moving the mouse over the list is reported; a right click asks for the popup.
    list->setMouseTracking(true);
    // Item views get their mouse events on the viewport, so tracking must be on there as well, or
    // moves with no button held would not be reported.
    list->viewport()->setMouseTracking(true);
    // The list then emits customContextMenuRequested instead of showing a menu of its own.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
}

QWidget* NewControl(const ControlRow& row, QWidget* parent, QObject* keyFilter) {
    const QString caption = row.extra.caption != nullptr ? Latin(row.extra.caption) : QString();
    switch (row.kind) {
        case Group: {
            auto* g = new TGroupFrame(parent);
            g->setObjectName(Latin(row.name));
            g->setGeometry(ToQRect(row.rect));
            if (row.extra.caption != nullptr) g->setTitle(caption);
            if (row.extra.hidden) g->hide();
            return g;
        }
        case Label: {
            auto* l = new QLabel(parent);
            l->setObjectName(Latin(row.name));
            l->setGeometry(ToQRect(row.rect));
            l->setAlignment(ToQtAlignment(row.extra.align));
            l->setTextFormat(Qt::PlainText);
            if (row.extra.caption != nullptr) l->setText(caption);
            return l;
        }
        case ClickLabel: {
            auto* l = new TClickLabel(parent);
            l->setObjectName(Latin(row.name));
            l->setTextFormat(Qt::PlainText);
            l->setProperty(kTagProperty, row.extra.tag);
            // A click label is only moved, not sized; adjustSize after setting its text gives it
            // its size, and SetCaption does the same for later texts.
            l->move(row.rect.x, row.rect.y);
            if (row.extra.bold) {
                QFont f = l->font();
                f.setBold(true);
                l->setFont(f);
            }
            // Labels on the frame line hide the line behind their text.
            l->setAutoFillBackground(true);
            if (row.extra.caption != nullptr) {
                l->setText(caption);
                l->adjustSize();
            }
            return l;
        }
        case Edit: {
            auto* e = new QLineEdit(parent);
            e->setObjectName(Latin(row.name));
            e->setGeometry(ToQRect(row.rect));
            // maxLength is the edit rules' typing limit, applied by the validator, not QLineEdit's
            // own maximum, so text the program sets may be longer.
            ApplyEditRules(e, row.extra.keys, row.extra.maxLength, keyFilter);
            return e;
        }
        case Combo:
        case PortCombo: {
            // Both kinds share this setup. Only the plain combo is made non-editable; the port
            // combo keeps whatever TPortCombo sets for itself.
            QComboBox* c = row.kind == PortCombo ? new TPortCombo(parent) : new QComboBox(parent);
            c->setObjectName(Latin(row.name));
            c->setGeometry(ToQRect(row.rect));
            if (row.kind == Combo) c->setEditable(false);
            c->setMaxVisibleItems(kComboVisibleItems);
            for (std::string_view item : row.extra.items) c->addItem(Utf8(item));
            return c;
        }
        case Check: {
            auto* c = new QCheckBox(caption, parent);
            c->setObjectName(Latin(row.name));
            c->setGeometry(ToQRect(row.rect));
            return c;
        }
        case Button: {
            auto* b = new QPushButton(parent);
            b->setObjectName(Latin(row.name));
            b->setGeometry(ToQRect(row.rect));
            // With autoDefault off, taking the focus alone does not make this button the default
            // one.
            b->setAutoDefault(false);
            if (row.extra.caption != nullptr) b->setText(caption);
            return b;
        }
        case TextView: {
            auto* m = new QPlainTextEdit(parent);
            m->setObjectName(Latin(row.name));
            m->setGeometry(ToQRect(row.rect));
            m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            m->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            // Undo history is kept only where the row asks for it; other views record no undo
            // steps for their appended text.
            if (!row.extra.keepsUndo) m->setUndoRedoEnabled(false);
            return m;
        }
        case DeviceList: {
            auto* list = new QTreeWidget(parent);
            list->setObjectName(Latin(row.name));
            list->setGeometry(ToQRect(row.rect));
            SetUpDeviceList(list);
            return list;
        }
    }
    // Reached only for a kind that none of the cases take. The null is stored under the row's
    // name, and a later row naming it as parent fails the assert.
    return nullptr;
}

// Sets the caption of a menu, menu item, group frame, label or button.
void SetCaption(QObject* o, const QString& text) {
    if (auto* a = qobject_cast<QAction*>(o)) {
        a->setText(text);
    } else if (auto* m = qobject_cast<QMenu*>(o)) {
        m->menuAction()->setText(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
        g->setTitle(text);
    } else if (auto* l = qobject_cast<QLabel*>(o)) {
        l->setText(text);
        // A click label takes the size of its text.
        if (qobject_cast<TClickLabel*>(l) != nullptr) l->adjustSize();
    } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        b->setText(text);
    }
}

}  // namespace

// Left, and any value that none of the cases take, gives left alignment; all three choices centre
// the text vertically.
Qt::Alignment ToQtAlignment(Align align) {
    switch (align) {
        case Align::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        case Align::Center:
            return Qt::AlignCenter;
        case Align::Left:
            break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

void BuildControls(QWidget* client, std::span<const ControlRow> rows, QObject* keyFilter) {
    // The client is entered under kClientName so that top-level rows can name it as their parent.
    // A row's parent must come from an earlier row, because each lookup sees only the widgets made
    // so far. A duplicate name replaces the earlier entry.
    QHash<QString, QWidget*> made{{Latin(kClientName), client}};
    for (const ControlRow& row : rows) {
        QWidget* parent = made.value(Latin(row.parent), nullptr);
        Q_ASSERT(parent != nullptr);
        made.insert(Latin(row.name), NewControl(row, parent, keyFilter));
    }
}

void BuildMenus(QMainWindow* window, std::span<const MenuRow> rows) {
    QMenuBar* bar = window->menuBar();
    bar->setObjectName(QStringLiteral("mm1"));
    // The bar is kept inside the window on every platform rather than moved to a global menu bar.
    bar->setNativeMenuBar(false);
    QHash<QString, QMenu*> menus;
    for (const MenuRow& row : rows) {
        const QString parent = row.parent != nullptr ? Latin(row.parent) : QString();
        // Item rows whose parent is the bar's own name become top-level actions of the bar. Menu
        // rows always go into the bar, and Popup rows become free-standing menus owned by the
        // window.
        const bool inBar = parent == bar->objectName();
        switch (row.kind) {
            case MenuKind::Menu: {
                QMenu* m = bar->addMenu(QString());
                m->setObjectName(Latin(row.name));
                // The menu's action takes the same name, so whichever object findChild returns in
                // ApplyTexts gets the caption: SetCaption sets a menu's text through its action.
                m->menuAction()->setObjectName(Latin(row.name));
                m->menuAction()->setProperty(kTagProperty, row.tag);
                menus.insert(Latin(row.name), m);
                break;
            }
            case MenuKind::Popup: {
                auto* m = new QMenu(window);
                m->setObjectName(Latin(row.name));
                menus.insert(Latin(row.name), m);
                break;
            }
            case MenuKind::Separator:
                menus.value(parent)->addSeparator();
                break;
            case MenuKind::Item: {
                QAction* a =
                    inBar ? bar->addAction(QString()) : menus.value(parent)->addAction(QString());
                a->setObjectName(Latin(row.name));
                a->setProperty(kTagProperty, row.tag);
                if (row.extra.hidden) a->setVisible(false);
                if (row.extra.checked) {
                    // Only rows marked checked are checkable, and they start ticked; other items
                    // cannot be checked at all.
                    a->setCheckable(true);
                    a->setChecked(true);
                }
                break;
            }
        }
    }
}

void ApplyTexts(QObject* root, std::span<const TextRow> rows, const Texts& texts) {
    for (const TextRow& row : rows) {
        QObject* o = root->findChild<QObject*>(Latin(row.name));
        // Rows that name no object under root are skipped.
        if (o == nullptr) continue;
        if (row.textKey != nullptr) {
            const QString caption = QString::fromStdString(texts(row.textKey));
            SetCaption(o, caption);
            // A label's text is never cut (FitToText), from its described place in each language.
            const ControlRow* described = FindControl(row.name);
            auto* label = qobject_cast<QLabel*>(o);
            // Only plain labels described as Label are refitted; click labels size themselves in
            // SetCaption.
            if (described != nullptr && described->kind == ControlKind::Label && label != nullptr)
                label->setGeometry(
                    ToQRect(FitToText(described->rect, described->extra.align,
                                      label->fontMetrics().horizontalAdvance(caption))));
        }
        if (row.hintKey != nullptr) {
            if (auto* w = qobject_cast<QWidget*>(o)) {
                // The tool tip is the text that THintBalloons shows as the widget's hint.
                w->setToolTip(QString::fromStdString(texts(row.hintKey)));
            }
        }
    }
}

void PlaceFrameLabels(QObject* root, std::span<const FrameLabel> labels) {
    for (const FrameLabel& f : labels) {
        auto* label = Named<QLabel>(root, f.label);
        auto* frame = static_cast<TGroupFrame*>(Named<QGroupBox>(root, f.group));
        if (label == nullptr || frame == nullptr) continue;
        // The label is first sized to its current text, then set on the frame's top edge (y 0),
        // starting at FrameLabelLeft of the caption width. It therefore follows the caption's
        // length in each language, and with no title the width is 0.
        label->adjustSize();
        label->move(FrameLabelLeft(frame->CaptionWidth()), 0);
    }
}

}  // namespace brenik::ui
