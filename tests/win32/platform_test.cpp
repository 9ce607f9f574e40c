#include <gtest/gtest.h>

#include "core/args.h"
#include "core/atomic_file.h"
#include "core/files_folder.h"
#include "core/gbk.h"

namespace brenik {
namespace {

TEST(Win32Placeholder, Builds) {
    EXPECT_EQ(GbkToUtf8("\xD6\xD0\xCE\xC4"), "中文");
}

}  // namespace
}  // namespace brenik
