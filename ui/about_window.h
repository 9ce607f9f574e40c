// Tfrm_About: name, version, description, contact data and a picture. Made when it is first
// shown from the Help menu, hidden (not destroyed) by its OK button.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QString>

#include "window/description.h"

class QLabel;
class QPushButton;

namespace brenik::ui {

class TClickLabel;

class Tfrm_About : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = kAboutClientWidth;
    static constexpr int kClientHeight = kAboutClientHeight;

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
    void FitLabels();

    // The controls the window works with; the others are reached by name.
    QLabel* img_About = nullptr;
    QLabel* lbl_version = nullptr;
    TClickLabel* lbl_About_Website = nullptr;
    QPushButton* btn_About_Yes = nullptr;
    mutable QImage picture_;
    mutable bool builtinPending_ = false;
    mutable QByteArray pendingFile_;  // About.jpg, read but not decoded yet
    mutable bool filePicture_ = false;
};

}  // namespace brenik::ui
