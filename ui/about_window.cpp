/*
 * Builds the About dialog from the window description: each row of AboutControls becomes one
 * widget of its kind, named after the row, and the few widgets the dialog drives are then found
 * again by those names. FormCreate fills in the version and the translated texts and chooses
 * between About.jpg and the built-in JPEG, but it only sizes the picture label from the JPEG
 * header. MakePicture does the decoding later, from showEvent, Picture or ShowsFilePicture. The
 * picture state is mutable so that those const getters can decode on demand.
 */
#include "ui/about_window.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "core/files_folder.h"
#include "lang/lang.h"
#include "ui/click_label.h"
#include "ui/jpeg_picture.h"
#include "ui/main_layout.h"
#include "ui/ui_fonts.h"
#include "ui/web_address.h"
#include "window/builtin_picture.h"
#include "window/description.h"
#include "window/dpi_scale.h"
#include "window/picture.h"
#include "window/version.h"
#include "window/window_rules.h"

namespace brenik::ui {

namespace {

// Looks the key up with LangText; fromStdString reads the result as UTF-8.
QString T(const char* key) {
    return QString::fromStdString(LangText(key));
}

// A horizontal bevel line along the top edge of its rectangle.
class TBevel : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // A dark pixel row at y 0 above a light one at y 1 gives an etched line; the widget's height
    // beyond those two rows is left unpainted.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(0, 0, width() - 1, 0);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(0, 1, width() - 1, 1);
    }
};

}  // namespace

Tfrm_About::Tfrm_About(QWidget* parent) : QDialog(parent) {
    setObjectName("frm_About");
    // Asks for a title bar with system menu and close button only; no minimise or maximise hints
    // are given.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(AboutFont());
    setFixedSize(kClientWidth, kClientHeight);
    setModal(true);

    // The controls from the window description.
    for (const AboutRow& row : AboutControls()) {
        const QRect rect = ToQRect(row.rect);
        QWidget* w = nullptr;
        switch (row.kind) {
            case AboutKind::Picture:
                w = new QLabel(this);
                // The picture is only moved: its size comes later from the JPEG header or the
                // decoded image.
                w->move(rect.topLeft());
                break;
            case AboutKind::Label:
            case AboutKind::WrappedLabel:
            case AboutKind::Link: {
                // Link rows are TClickLabel so that the website label can emit clicked.
                QLabel* l = row.kind == AboutKind::Link ? new TClickLabel(this) : new QLabel(this);
                l->setGeometry(rect);
                // Plain text, so characters in the translated texts that look like markup are
                // shown as they are.
                l->setTextFormat(Qt::PlainText);
                l->setWordWrap(row.kind == AboutKind::WrappedLabel);
                // Wrapped labels start at the top; one-line labels are centred vertically in their
                // row's height.
                l->setAlignment(row.kind == AboutKind::WrappedLabel
                                    ? Qt::AlignLeft | Qt::AlignTop
                                    : Qt::AlignLeft | Qt::AlignVCenter);
                if (row.kind == AboutKind::Link) {
                    QFont f = l->font();
                    f.setUnderline(true);
                    l->setFont(f);
                    QPalette pal = l->palette();
                    pal.setColor(QPalette::WindowText,
                                 QColor(kLinkColour.red, kLinkColour.green, kLinkColour.blue));
                    l->setPalette(pal);
                }
                w = l;
                break;
            }
            case AboutKind::Bevel:
                w = new TBevel(this);
                w->setGeometry(rect);
                break;
            case AboutKind::OkButton: {
                auto* b = new QPushButton(this);
                b->setGeometry(rect);
                b->setDefault(true);
                w = b;
                break;
            }
        }
        // The row's name is what Named and ApplyAboutTexts find the widget by later.
        w->setObjectName(QLatin1String(row.name));
    }
    // These four lookups rely on the description having rows with these names.
    img_About = Named<QLabel>(this, "img_About");
    lbl_version = Named<QLabel>(this, kAboutVersionLabel);
    lbl_About_Website = Named<TClickLabel>(this, "lbl_About_Website");
    btn_About_Yes = Named<QPushButton>(this, "btn_About_Yes");
    connect(lbl_About_Website, &TClickLabel::clicked, this, [this] { OpenWebsite(); });
    // OK only hides the dialog, so it and its decoded picture are kept for the next showing.
    connect(btn_About_Yes, &QPushButton::clicked, this, [this] { hide(); });

    // Without a later FormCreate choosing a file, the built-in picture is the one decoded on first
    // show.
    SetBuiltinPictureLater();
}

QImage Tfrm_About::BuiltinPicture() {
    return DecodeJpeg(kBuiltinAboutJpeg, kBuiltinAboutJpegSize);
}

QImage Tfrm_About::Picture() const {
    // Decodes anything still pending first, so the result is the final picture even before the
    // window was shown.
    MakePicture();
    return picture_;
}

bool Tfrm_About::ShowsFilePicture() const {
    MakePicture();
    return filePicture_;
}

// Only the JPEG header is read here: the label gets the built-in picture's size, and picture_
// stays null until MakePicture.
void Tfrm_About::SetBuiltinPictureLater() const {
    builtinPending_ = true;
    picture_ = QImage();
    img_About->resize(JpegSize(kBuiltinAboutJpeg, kBuiltinAboutJpegSize));
}

void Tfrm_About::MakePicture() const {
    if (!pendingFile_.isEmpty()) {
        // The bytes are taken once and pendingFile_ is left empty, so a later call skips this
        // branch.
        const QByteArray bytes = std::move(pendingFile_);
        pendingFile_.clear();
        QImage image = DecodeJpeg(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                  static_cast<std::size_t>(bytes.size()));
        if (!image.isNull()) {
            SetPicture(image);
            return;
        }
        // Its header was fine, the rest not: the built-in picture after all.
        filePicture_ = false;
        SetBuiltinPictureLater();
    }
    // Nothing pending means the picture is already made, so repeated calls from show and the
    // getters cost nothing.
    if (!builtinPending_) return;
    builtinPending_ = false;
    picture_ = BuiltinPicture();
    img_About->setPixmap(QPixmap::fromImage(picture_));
    img_About->resize(picture_.size());
}

void Tfrm_About::SetPicture(const QImage& image) const {
    builtinPending_ = false;
    picture_ = image;
    img_About->setPixmap(QPixmap::fromImage(image));
    img_About->resize(image.size());
}

void Tfrm_About::FormCreate(const QString& folder) {
    lbl_version->setText(QString::fromStdString(AboutVersionText(GetVersionText())));
    ApplyAboutTexts();
    // An empty folder means FilesFolder(). Otherwise encodeName turns the path into the file
    // system's local 8-bit encoding.
    const std::string dir =
        folder.isEmpty() ? FilesFolder() : QFile::encodeName(folder).toStdString();
    AboutPicture chosen =
        ChooseAboutPicture(dir, JpegDecoder(), ByteView(kBuiltinAboutJpeg, kBuiltinAboutJpegSize));
    // Only when the file is chosen is the state changed; otherwise whatever was pending, the
    // built-in picture from the constructor, stays.
    if (chosen.fromFile) {
        pendingFile_ =
            QByteArray(chosen.fileBytes.data(), static_cast<qsizetype>(chosen.fileBytes.size()));
        filePicture_ = true;
        builtinPending_ = false;
        picture_ = QImage();
        // The label takes the size ChooseAboutPicture read from the file's header, so the layout
        // is right before decoding.
        img_About->resize(static_cast<int>(chosen.size.width),
                          static_cast<int>(chosen.size.height));
    }
}

void Tfrm_About::ApplyAboutTexts() {
    setWindowTitle(T(kAboutTitleKey));
    for (const AboutRow& row : AboutControls()) {
        // Rows without a text key, such as the picture and the bevel, keep no text.
        if (row.textKey == nullptr) continue;
        QWidget* w = Named<QWidget>(this, row.name);
        // A Link row's TClickLabel is a QLabel, so the first cast covers it.
        if (auto* l = qobject_cast<QLabel*>(w)) l->setText(T(row.textKey));
        if (auto* b = qobject_cast<QPushButton*>(w)) b->setText(T(row.textKey));
    }
    // Fitting must follow the texts, since the widths measured are those of the texts just set.
    FitLabels();
}

// A one-line text is never cut (FitLabelsOnTheirLines): where a text is wider than its label
// in the font this system stands in, the label grows and a label after it moves clear.
void Tfrm_About::FitLabels() {
    // Three parallel vectors indexed by row. Every row passes its rectangle, so
    // FitLabelsOnTheirLines can move labels clear of any other control on the line.
    std::vector<Rect> places;
    std::vector<int> widths;
    std::vector<QLabel*> labels;
    for (const AboutRow& row : AboutControls()) {
        places.push_back(row.rect);
        // Only one-line kinds are measured. Others get a null label and width 0, and their
        // geometry is left alone below.
        auto* l = OneLineText(row.kind) ? Named<QLabel>(this, row.name) : nullptr;
        labels.push_back(l);
        // The width is measured in the label's own font, which is the font this system actually
        // uses.
        widths.push_back(l != nullptr ? l->fontMetrics().horizontalAdvance(l->text()) : 0);
    }
    const std::vector<Rect> fitted = FitLabelsOnTheirLines(places, widths);
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i] != nullptr) labels[i]->setGeometry(ToQRect(fitted[i]));
}

bool Tfrm_About::OpenWebsite() {
    // Passes kAboutWebsiteOpensMailto through unchanged and returns what OpenWebAddress returns.
    return OpenWebAddress(lbl_About_Website->text(), kAboutWebsiteOpensMailto);
}

void Tfrm_About::showEvent(QShowEvent* event) {
    // The first showing decodes the picture; later showings find nothing pending.
    MakePicture();
    // With no primary screen the dialog keeps its position.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect avail = screen->availableGeometry();
        // Centred on the primary screen's available area on every showing, not only the first.
        move(avail.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
}

}  // namespace brenik::ui
