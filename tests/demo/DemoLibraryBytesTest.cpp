// The demo's graphic library as the library manager's document writes it, byte for byte: a
// change of the library file's form or of an object's stored form shows here first.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::vector<char> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST(DemoLibraryBytesTest, TheDemoLibraryKeepsItsGoldenBytes)
{
    const std::vector<char> built = Bytes(std::string(KORVO_DEMO_DIR) + "/Demo.klb");
    ASSERT_FALSE(built.empty());
    // The header, then the stored layout: the flag 0 (a layout is stored) and the main
    // window's placement, whose length field comes first.
    ASSERT_GT(built.size(), 15u);
    EXPECT_EQ(std::string(built.data(), 7), std::string("KLB338\0", 7));
    EXPECT_EQ(std::string(built.data() + 7, 8), std::string("\0\0\0\0\x2C\0\0\0", 8));
    EXPECT_EQ(built, Bytes(std::string(KORVO_TEST_DATA_DIR) + "/data/Demo.klb"));
}
