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
#include "ui/builtin_picture.h"
#include "ui/click_label.h"
#include "ui/jpeg_picture.h"
#include "ui/ui_fonts.h"
#include "ui/version.h"
#include "ui/web_address.h"
#include "window/picture.h"

namespace brenik {

namespace {

QString T(const char* key) {
    return QString::fromStdString(LangText(key));
}

// A horizontal bevel line along the top edge of its rectangle.
class TBevel : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(0, 0, width() - 1, 0);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(0, 1, width() - 1, 1);
    }
};

QLabel* NewLabel(QWidget* parent, const char* name, const QRect& rect) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(rect);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

}  // namespace

Tfrm_About::Tfrm_About(QWidget* parent) : QDialog(parent) {
    setObjectName("frm_About");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(AboutFont());
    setFixedSize(kClientWidth, kClientHeight);
    setModal(true);

    img_About = new QLabel(this);
    img_About->setObjectName("img_About");
    img_About->move(10, 32);
    lbl_SoftName = NewLabel(this, "lbl_SoftName", {170, 31, 247, 13});
    lbl_About_version = NewLabel(this, "lbl_About_version", {170, 51, 41, 13});
    lbl_version = NewLabel(this, "lbl_version", {212, 51, 157, 13});
    lbl_Aboutl_Description = NewLabel(this, "lbl_Aboutl_Description", {170, 71, 265, 73});
    lbl_Aboutl_Description->setWordWrap(true);
    lbl_Aboutl_Description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Bevel1 = new TBevel(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setGeometry(25, 148, 409, 9);
    lbl_About_Contact = NewLabel(this, "lbl_About_Contact", {39, 168, 73, 13});
    lbl_About_Website = new TClickLabel(this);
    lbl_About_Website->setObjectName("lbl_About_Website");
    lbl_About_Website->setGeometry(106, 167, 121, 13);
    lbl_About_Website->setTextFormat(Qt::PlainText);
    {
        QFont f = lbl_About_Website->font();
        f.setUnderline(true);
        lbl_About_Website->setFont(f);
        QPalette pal = lbl_About_Website->palette();
        pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
        lbl_About_Website->setPalette(pal);
    }
    connect(lbl_About_Website, &TClickLabel::clicked, this, [this] { OpenWebsite(); });
    lbl_About_Tel = NewLabel(this, "lbl_About_Tel", {39, 182, 82, 13});
    lbl_About_Email = NewLabel(this, "lbl_About_Email", {124, 182, 121, 13});
    btn_About_Yes = new QPushButton(this);
    btn_About_Yes->setObjectName("btn_About_Yes");
    btn_About_Yes->setGeometry(307, 171, 111, 25);
    btn_About_Yes->setDefault(true);
    connect(btn_About_Yes, &QPushButton::clicked, this, [this] { hide(); });

    SetBuiltinPictureLater();
}

QImage Tfrm_About::BuiltinPicture() {
    return DecodeJpeg(kBuiltinAboutJpeg, kBuiltinAboutJpegSize);
}

QImage Tfrm_About::Picture() const {
    MakePicture();
    return picture_;
}

bool Tfrm_About::ShowsFilePicture() const {
    MakePicture();
    return filePicture_;
}

void Tfrm_About::SetBuiltinPictureLater() const {
    builtinPending_ = true;
    picture_ = QImage();
    img_About->resize(JpegSize(kBuiltinAboutJpeg, kBuiltinAboutJpegSize));
}

void Tfrm_About::MakePicture() const {
    if (!pendingFile_.isEmpty()) {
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
    ApplyAboutTexts();
    lbl_version->setText(QStringLiteral(" V") + QString::fromStdString(GetVersionText()));
    const std::string dir =
        folder.isEmpty() ? FilesFolder() : QFile::encodeName(folder).toStdString();
    AboutPicture chosen =
        ChooseAboutPicture(dir, JpegDecoder(), ByteView(kBuiltinAboutJpeg, kBuiltinAboutJpegSize));
    if (chosen.fromFile) {
        pendingFile_ =
            QByteArray(chosen.fileBytes.data(), static_cast<qsizetype>(chosen.fileBytes.size()));
        filePicture_ = true;
        builtinPending_ = false;
        picture_ = QImage();
        img_About->resize(static_cast<int>(chosen.size.width),
                          static_cast<int>(chosen.size.height));
    }
}

void Tfrm_About::ApplyAboutTexts() {
    setWindowTitle(T("lang_About_Title"));
    lbl_SoftName->setText(T("lang_About_SoftName"));
    lbl_About_version->setText(T("lang_About_Version"));
    lbl_Aboutl_Description->setText(T("lang_About_Description"));
    lbl_About_Contact->setText(T("lang_About_Contact"));
    lbl_About_Website->setText(T("lang_About_Website"));
    lbl_About_Tel->setText(T("lang_About_Tel"));
    lbl_About_Email->setText(T("lang_About_Email"));
    btn_About_Yes->setText(T("lang_About_OK"));
}

bool Tfrm_About::OpenWebsite() {
    return OpenWebAddress(lbl_About_Website->text(), false);
}

void Tfrm_About::showEvent(QShowEvent* event) {
    MakePicture();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect avail = screen->availableGeometry();
        move(avail.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
}

}  // namespace brenik
