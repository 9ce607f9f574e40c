// Tfrm_About: name, version, description, contact data and a picture. Created hidden at
// start-up, shown from the Help menu, hidden (not destroyed) by its OK button.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;
class QPushButton;

namespace brenik {

class TClickLabel;

class Tfrm_About : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 473;
    static constexpr int kClientHeight = 215;

    explicit Tfrm_About(QWidget* parent = nullptr);

    // The creation steps: the texts, the version label, then the picture: `folder` + About.jpg
    // when that file exists and decodes, else the built-in picture. `folder` ends in '/';
    // empty means the files folder.
    void FormCreate(const QString& folder = {});
    void ApplyAboutTexts();

    // Opens the website label's text when it is an http or https address.
    bool OpenWebsite();

    // Whether About.jpg is shown (it is decoded here when the window was not shown yet).
    bool ShowsFilePicture() const;
    QImage Picture() const;

    // The built-in picture.
    static QImage BuiltinPicture();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void SetPicture(const QImage& image) const;
    // The picture is decoded when the window is first shown (or asked for it), not at
    // start-up: most sessions never open the About window, and a large or many-scan About.jpg
    // would hold up the main window. Its place is sized from the JPEG header meanwhile.
    void SetBuiltinPictureLater() const;
    void MakePicture() const;

    QLabel* img_About = nullptr;
    QLabel *lbl_SoftName = nullptr, *lbl_About_version = nullptr, *lbl_version = nullptr,
           *lbl_Aboutl_Description = nullptr, *lbl_About_Contact = nullptr,
           *lbl_About_Tel = nullptr, *lbl_About_Email = nullptr;
    TClickLabel* lbl_About_Website = nullptr;
    QWidget* Bevel1 = nullptr;
    QPushButton* btn_About_Yes = nullptr;
    mutable QImage picture_;
    mutable bool builtinPending_ = false;
    mutable QByteArray pendingFile_;  // About.jpg, read but not decoded yet
    mutable bool filePicture_ = false;
};

}  // namespace brenik
