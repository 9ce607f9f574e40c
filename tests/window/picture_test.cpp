// The About picture rules over the JPEG decoder, without a toolkit: which picture is shown and
// what the decoder refuses.
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "window/picture.h"

using namespace brenik;
using namespace brenik::test;

namespace {

ByteView View(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

const std::string& SamplePicture() {
    static const std::string bytes =
        ReadPictureFile(BRENIK_SOURCE_DIR "/window/resources/about.jpg");
    return bytes;
}

}  // namespace

TEST(Picture, SizeRules) {
    EXPECT_TRUE(PictureSizeAccepted(1, 1));
    EXPECT_TRUE(PictureSizeAccepted(4096, 4096));
    EXPECT_FALSE(PictureSizeAccepted(0, 10));
    EXPECT_FALSE(PictureSizeAccepted(4097, 1));
    EXPECT_FALSE(PictureSizeAccepted(1, 4097));
}

TEST(Picture, AboutPictureFromTheFileOnlyWhenItsHeaderIsTaken) {
    ASSERT_FALSE(SamplePicture().empty());
    const ByteView builtin = View(SamplePicture());
    const PictureSize builtinSize = JpegDecoder().HeaderSize(builtin);
    ASSERT_FALSE(builtinSize.empty());
    const auto decoded = JpegDecoder().Decode(builtin);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels.size(), std::size_t{decoded->width} * decoded->height * 3);

    struct Row {
        const char* name;
        const char* content;  // null: no file; "sample": the sample picture
        bool fromFile;
    } rows[] = {
        {"no file", nullptr, false},
        {"not a picture", "hello", false},
        {"truncated header", "\xFF\xD8\xFF", false},
        {"a picture", "sample", true},
    };
    for (const Row& r : rows) {
        TempDir dir;
        if (r.content != nullptr)
            WriteFile(dir / "About.jpg",
                      std::string(r.content) == "sample" ? SamplePicture() : r.content);
        const AboutPicture chosen = ChooseAboutPicture(dir.path(), JpegDecoder(), builtin);
        EXPECT_EQ(chosen.fromFile, r.fromFile) << r.name;
        EXPECT_EQ(chosen.size.width, builtinSize.width) << r.name;
        EXPECT_EQ(chosen.fileBytes.empty(), !r.fromFile) << r.name;
    }
    // A cut picture whose header is whole is taken at first and refused when decoded.
    const std::string cut = SamplePicture().substr(0, SamplePicture().size() / 2);
    EXPECT_FALSE(JpegDecoder().HeaderSize(View(cut)).empty());
    EXPECT_FALSE(JpegDecoder().Decode(View(cut)));
}
