// The About window: texts in both languages, the version, the picture from About.jpg or the
// built-in one (broken files never end the process), the website label; the version text.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <fstream>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

#include "core/files_folder.h"
#include "lang/lang.h"
#include "ui/about_window.h"
#include "ui/app_icon.h"
#include "ui/jpeg_picture.h"
#include "ui/main_window.h"
#include "ui/web_address.h"
#include "ui_test_support.h"
#include "window/builtin_picture.h"
#include "window/version.h"

using namespace brenik;
using namespace brenik::ui;
using namespace brenik::test;

namespace {

// A JPEG encoded with libjpeg: baseline RGB at quality 90, or gray and progressive with the
// given scan script (libjpeg's simple progression when the script is empty).
struct JpegSpec {
    int width, height;
    bool grayProgressive = false;
    const std::vector<jpeg_scan_info>* script = nullptr;
};

std::vector<unsigned char> Encode(const JpegSpec& spec) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    const int components = spec.grayProgressive ? 1 : 3;
    cinfo.image_width = static_cast<JDIMENSION>(spec.width);
    cinfo.image_height = static_cast<JDIMENSION>(spec.height);
    cinfo.input_components = components;
    cinfo.in_color_space = spec.grayProgressive ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    if (spec.grayProgressive) {
        jpeg_simple_progression(&cinfo);
        if (spec.script != nullptr && !spec.script->empty()) {
            cinfo.scan_info = spec.script->data();
            cinfo.num_scans = static_cast<int>(spec.script->size());
        }
    } else {
        jpeg_set_quality(&cinfo, 90, TRUE);
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(spec.width * components));
    while (cinfo.next_scanline < cinfo.image_height) {
        const unsigned y = cinfo.next_scanline;
        for (int x = 0; x < spec.width; ++x) {
            unsigned char* px = &row[static_cast<std::size_t>(x * components)];
            if (spec.grayProgressive) {
                px[0] = static_cast<unsigned char>((x * 37) ^ (y * 11));
            } else {
                px[0] = static_cast<unsigned char>(x * 7);
                px[1] = static_cast<unsigned char>(y * 5);
                px[2] = 200;
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<unsigned char> bytes(out, out + outSize);
    std::free(out);
    return bytes;
}

std::vector<unsigned char> EncodeJpeg(int width, int height) {
    return Encode({width, height});
}

std::vector<unsigned char> EncodeProgressiveGray(int side,
                                                 const std::vector<jpeg_scan_info>& script) {
    return Encode({side, side, true, &script});
}

// A consistent progression of 704 scans: every coefficient on its own, each sent in eleven
// steps of successive approximation.
std::vector<jpeg_scan_info> LongProgression() {
    std::vector<jpeg_scan_info> script;
    auto scan = [&](int ss, int se, int ah, int al) {
        jpeg_scan_info s{};
        s.comps_in_scan = 1;
        s.component_index[0] = 0;
        s.Ss = ss;
        s.Se = se;
        s.Ah = ah;
        s.Al = al;
        script.push_back(s);
    };
    for (int k = 0; k < 64; ++k) {
        scan(k, k, 0, 10);
        for (int al = 9; al >= 0; --al) scan(k, k, al + 1, al);
    }
    return script;
}

// The file with its last scan repeated `times` more times.
std::vector<unsigned char> RepeatLastScan(std::vector<unsigned char> bytes, int times) {
    std::size_t sos = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) sos = i;
    const std::vector<unsigned char> scan(bytes.begin() + static_cast<std::ptrdiff_t>(sos),
                                          bytes.end() - 2);  // up to EOI
    for (int n = 0; n < times; ++n) bytes.insert(bytes.end() - 2, scan.begin(), scan.end());
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

QString LabelText(Tfrm_About& about, const char* name) {
    auto* l = about.findChild<QLabel*>(QString::fromLatin1(name));
    return l != nullptr ? l->text() : QStringLiteral("<missing>");
}

class AboutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("LANG", "en_US.UTF-8", 1);
        SetFilesFolder(folder.Slash());
        CreateLanguageTable();
    }
    void TearDown() override {
        ReleaseLanguageTable();
        SetFilesFolder("");
        SetUrlOpener({});
    }
    TempFolder folder;
};

}  // namespace

TEST(VersionText, FourPartsWithoutLeadingZeros) {
    EXPECT_EQ(GetVersionText(), "5.0.3.8");
    EXPECT_EQ(FormatVersionText(10, 0, 0, 65535), "10.0.0.65535");
}

// The compiled-in icon is decoded only when drawn; drawn, it is the picture at any size asked.
TEST(AppIconTest, DrawsAtTheSizesAsked) {
    const QIcon icon = AppIcon();
    ASSERT_FALSE(icon.isNull());
    for (int side : {16, 32, 48}) {
        const QImage image = icon.pixmap(QSize(side, side)).toImage();
        EXPECT_EQ(image.size(), QSize(side, side)) << side;
        EXPECT_GT(qAlpha(image.pixel(side / 2, side / 2)), 0) << side;
    }
}

TEST_F(AboutTest, LayoutTextsAndVersionInBothLanguages) {
    Tfrm_About about;
    about.FormCreate();
    EXPECT_EQ(about.size(), QSize(473, 215));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(LabelText(about, "lbl_version"), QStringLiteral(" V5.0.3.8"));
    EXPECT_EQ(LabelText(about, "lbl_About_version"), QStringLiteral("Version:"));
    EXPECT_EQ(LabelText(about, "lbl_SoftName"), QStringLiteral("Name:  Brenik-Tavrix-Setup"));
    EXPECT_TRUE(LabelText(about, "lbl_Aboutl_Description").startsWith("Instruction:  "));
    EXPECT_EQ(about.findChild<QPushButton*>("btn_About_Yes")->text(), QStringLiteral("OK"));
    EXPECT_EQ(about.findChild<QLabel*>("lbl_SoftName")->geometry(), QRect(170, 31, 247, 13));
    EXPECT_EQ(about.findChild<QLabel*>("lbl_About_Website")->geometry(), QRect(106, 167, 121, 13));
    EXPECT_EQ(about.findChild<QWidget*>("btn_About_Yes")->geometry(), QRect(307, 171, 111, 25));
    EXPECT_EQ(about.findChild<QWidget*>("img_About")->pos(), QPoint(10, 32));

    // The language switch of the main window reaches every label but the version number.
    TestWindow w(folder.Slash());
    w->SetAboutWindow(&about);
    w->ApplyMainTexts();
    LanguageTable()->IsChinese = true;
    w->ApplyAllTexts();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于"));
    EXPECT_EQ(LabelText(about, "lbl_About_version"), QStringLiteral("版本："));
    EXPECT_EQ(LabelText(about, "lbl_About_Contact"), QStringLiteral("联系我们："));
    EXPECT_TRUE(LabelText(about, "lbl_Aboutl_Description").startsWith("说明："));
    EXPECT_EQ(about.findChild<QPushButton*>("btn_About_Yes")->text(), QStringLiteral("确 认"));
    EXPECT_EQ(LabelText(about, "lbl_version"), QStringLiteral(" V5.0.3.8"));
    w.window.reset();

    // OK hides the window; it can be shown again with the same texts.
    about.show();
    about.findChild<QPushButton*>("btn_About_Yes")->click();
    EXPECT_FALSE(about.isVisible());
    about.show();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于"));
    about.hide();
}

// A one-line text is never cut, also where the font that stands in for the described one is
// wider: the label grows and the version number after "Version:" moves clear of it.
TEST_F(AboutTest, OneLineTextsAreNeverCut) {
    Tfrm_About about;
    QFont wide = about.font();
    wide.setPixelSize(18);
    about.setFont(wide);
    about.FormCreate();
    auto* caption = about.findChild<QLabel*>("lbl_About_version");
    auto* version = about.findChild<QLabel*>("lbl_version");
    const int captionText = caption->fontMetrics().horizontalAdvance(caption->text());
    ASSERT_GT(captionText, 41);  // wider than described
    EXPECT_EQ(caption->geometry(), QRect(170, 51, captionText, 13));
    EXPECT_EQ(version->x(), 170 + captionText + 1);
    EXPECT_GE(version->width(), version->fontMetrics().horizontalAdvance(version->text()));
}

TEST_F(AboutTest, PictureFromAboutJpgOrBuiltin) {
    {
        // The built-in picture: its place is kept from the start, the picture itself is there
        // once the window shows.
        Tfrm_About about;
        about.FormCreate();
        auto* img = about.findChild<QLabel*>("img_About");
        EXPECT_EQ(img->size(), QSize(150, 112));
        about.show();
        EXPECT_EQ(img->pixmap().size(), QSize(150, 112));
        EXPECT_FALSE(about.ShowsFilePicture());
        EXPECT_EQ(about.Picture().size(), QSize(150, 112));
        about.hide();
    }
    WriteBytes(folder.Slash() + "About.jpg", EncodeJpeg(120, 90));
    {
        Tfrm_About about;
        about.FormCreate();
        // Not decoded at creation: its place is sized from the header.
        auto* img = about.findChild<QLabel*>("img_About");
        EXPECT_TRUE(img->pixmap().isNull());
        EXPECT_EQ(img->size(), QSize(120, 90));
        EXPECT_TRUE(about.ShowsFilePicture());
        EXPECT_EQ(about.Picture().size(), QSize(120, 90));
        EXPECT_EQ(about.findChild<QWidget*>("img_About")->size(), QSize(120, 90));
    }
}

TEST_F(AboutTest, BrokenAboutJpgLeavesTheBuiltinPicture) {
    const std::vector<unsigned char> good = EncodeJpeg(64, 48);
    std::vector<unsigned char> garbage(4000);
    for (std::size_t i = 0; i < garbage.size(); ++i) {
        garbage[i] = static_cast<unsigned char>(i * 131 + 7);
    }
    std::vector<unsigned char> badMarker = good;  // a valid start, then junk in the scan
    for (std::size_t i = good.size() / 2; i < good.size(); ++i) badMarker[i] = 0xFF;
    // A header that claims a 60000 x 60000 picture.
    std::vector<unsigned char> huge = good;
    for (std::size_t i = 0; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = 0xEA;
            huge[i + 6] = 0x60;
            huge[i + 7] = 0xEA;
            huge[i + 8] = 0x60;
            break;
        }
    }
    const std::vector<std::pair<const char*, std::vector<unsigned char>>> cases = {
        {"empty", {}},
        {"header only", std::vector<unsigned char>(good.begin(), good.begin() + 20)},
        {"truncated", std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2)},
        {"garbage", garbage},
        {"junk scan data", badMarker},
        {"too large", huge},
        {"thousands of repeated scans", RepeatLastScan(EncodeProgressiveGray(64, {}), 5000)},
        {"a consistent progression of 704 scans", EncodeProgressiveGray(16, LongProgression())},
    };
    // A progressive picture of a normal kind still shows.
    const auto progressive = EncodeProgressiveGray(64, {});
    EXPECT_FALSE(DecodeJpeg(progressive.data(), progressive.size()).isNull());
    for (const auto& [what, bytes] : cases) {
        WriteBytes(folder.Slash() + "About.jpg", bytes);
        Tfrm_About about;
        about.FormCreate();
        EXPECT_FALSE(about.ShowsFilePicture()) << what;
        EXPECT_EQ(about.Picture().size(), QSize(150, 112)) << what;
        EXPECT_TRUE(DecodeJpeg(bytes.data(), bytes.size()).isNull()) << what;
    }
    // A folder named About.jpg is not a picture either.
    std::remove((folder.Slash() + "About.jpg").c_str());
    std::filesystem::create_directory(folder.Slash() + "About.jpg");
    Tfrm_About about;
    about.FormCreate();
    EXPECT_FALSE(about.ShowsFilePicture());
}

TEST_F(AboutTest, WebsiteOpensOnlyWebAddresses) {
    std::vector<QUrl> opened;
    SetUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    Tfrm_About about;
    about.FormCreate();
    EXPECT_TRUE(about.OpenWebsite());
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));

    const std::pair<const char*, bool> cases[] = {
        {"http://example.org/x", true},
        {"HTTPS://example.org", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"mailto:support@example.org", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& [text, ok] : cases) {
        EXPECT_EQ(OpenableWebAddress(QString::fromLatin1(text), false).isValid(), ok) << text;
    }
    EXPECT_TRUE(OpenableWebAddress(QStringLiteral("mailto:support@example.org"), true).isValid());
}

// The program's own About window is made when it is first shown, in the language of that
// moment, and the same window is shown again later.
TEST_F(AboutTest, ProgramsAboutWindowIsMadeWhenFirstShown) {
    TestWindow w(folder.Slash());
    w->FormCreate();
    w->MakeAboutWindowWhenFirstShown();
    EXPECT_EQ(w->AboutWindow(), nullptr);
    w->Run(Command::SwitchLanguage);
    const bool chinese = LanguageTable()->IsChinese;
    Tfrm_About* shown = nullptr;
    QString title;
    for (int i = 0; i < 2; ++i) {
        QTimer::singleShot(0, [&] {
            shown = w->AboutWindow();
            ASSERT_NE(shown, nullptr);
            title = shown->windowTitle();
            shown->findChild<QPushButton*>("btn_About_Yes")->click();
        });
        w->Run(Command::About);
        EXPECT_EQ(title, chinese ? QStringLiteral("关于") : QStringLiteral("About"));
        EXPECT_EQ(w->AboutWindow(), shown);
    }
}
