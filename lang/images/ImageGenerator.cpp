// korvo_images: draws every image of the English language libraries (the tool bar strips, the
// pattern bitmap, the icons, the named cursors) and the program's animated found-object
// cursor into one folder, as bitmap, icon, cursor and animated cursor files. It runs at build
// time, so the images are made from this source and nothing else.
//   korvo_images <output folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;
using Colour = std::uint32_t; // 0xAARRGGBB

// Alpha zero marks a transparent pixel. IconImage turns it into a mask bit, Outlined looks for it
// to place the white edge, and Circle reads it as "leave the inside alone" when given as the fill.
// It is not in kPalette16, so a pixel left at this value in a strip would make IndexedBitmap end
// the run.
constexpr Colour kClear = 0x00000000;
constexpr Colour kBlack = 0xFF000000;
constexpr Colour kWhite = 0xFFFFFFFF;
constexpr Colour kFace = 0xFFC0C0C0; // the button face: tool bars show their own face colour here
constexpr Colour kGrey = 0xFF808080;
constexpr Colour kMaroon = 0xFF800000;
constexpr Colour kRed = 0xFFFF0000;
constexpr Colour kGreen = 0xFF008000;
constexpr Colour kLime = 0xFF00FF00;
constexpr Colour kNavy = 0xFF000080;
constexpr Colour kBlue = 0xFF0000FF;
constexpr Colour kOlive = 0xFF808000;
constexpr Colour kYellow = 0xFFFFFF00;
constexpr Colour kTeal = 0xFF008080;
constexpr Colour kCyan = 0xFF00FFFF;
constexpr Colour kPurple = 0xFF800080;
constexpr Colour kMagenta = 0xFFFF00FF;

// The 16 colours of the tool bar strips, in palette order.
const Colour kPalette16[16] = {kBlack, kMaroon, kGreen, kOlive,  kNavy, kPurple,  kTeal, kGrey,
                               kFace,  kRed,    kLime,  kYellow, kBlue, kMagenta, kCyan, kWhite};

// A rectangle of 0xAARRGGBB pixels with the origin at the top left and y growing downwards. All
// drawing methods end in Set, which clips, so a shape may hang over the border. Coordinates of
// both ends are inclusive: a box from 1 to 14 is 14 pixels wide. Nothing is blended; the later
// stroke replaces the earlier one, so the order of the calls decides what shows.
class Canvas
{
public:
    Canvas(int width, int height, Colour background)
        : m_w(width), m_h(height), m_pixels(width * height, background)
    {}

    int Width() const { return m_w; }
    int Height() const { return m_h; }
    // There is no range check here, unlike in Set: the caller must keep x below Width and y below
    // Height. Outlined tests its neighbour positions first for this reason.
    Colour At(int x, int y) const { return m_pixels[y * m_w + x]; }

    // Pixels outside the canvas are dropped without a message. The scaled icons depend on it: at
    // size 16 LauncherIcon computes column 16 for its arrow tip, one past the last column, 15.
    void Set(int x, int y, Colour c)
    {
        if (x >= 0 && y >= 0 && x < m_w && y < m_h)
            m_pixels[y * m_w + x] = c;
    }

    // Both corners are painted, so Fill(7, 5, 8, 9) covers 2 x 5 pixels. The first corner must be
    // the upper left one; with the corners swapped the loops do not run and nothing is drawn.
    void Fill(int x0, int y0, int x1, int y1, Colour c)
    {
        for (int y = y0; y <= y1; ++y)
        {
            for (int x = x0; x <= x1; ++x)
                Set(x, y, c);
        }
    }

    void Frame(int x0, int y0, int x1, int y1, Colour c)
    {
        Line(x0, y0, x1, y0, c);
        Line(x0, y1, x1, y1, c);
        Line(x0, y0, x0, y1, c);
        Line(x1, y0, x1, y1, c);
    }

    // The edge lies inside the given rectangle and is drawn after the fill, which would otherwise
    // cover it. The visible fill is therefore two pixels narrower and lower than the box.
    void Box(int x0, int y0, int x1, int y1, Colour fill, Colour edge = kBlack)
    {
        Fill(x0, y0, x1, y1, fill);
        Frame(x0, y0, x1, y1, edge);
    }

    // Bresenham's line in whole numbers, for any direction, with both end points painted. From (0,
    // 0) to (3, 1) it sets (0, 0), (1, 0), (2, 1) and (3, 1). Equal end points give a single
    // pixel.
    void Line(int x0, int y0, int x1, int y1, Colour c)
    {
        const int dx = std::abs(x1 - x0);
        // Kept negative so that one error term serves both axes: a step in x adds dy to it and a
        // step in y adds dx. Both tests below use the same e2, taken before either step, which
        // lets one round move diagonally.
        const int dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1;
        const int sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;)
        {
            Set(x0, y0, c);
            if (x0 == x1 && y0 == y1)
                return;
            const int e2 = 2 * err;
            if (e2 >= dy)
            {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx)
            {
                err += dx;
                y0 += sy;
            }
        }
    }

    // Tests the distance of each pixel of the canvas from the centre: up to r - width is the
    // inside, from there to r is the ring. Target's outer ring, radius 12 and width 2, takes the
    // pixels with a distance above 10 and up to 12. A centre ending in .5 lies between two pixels
    // and makes the figure symmetrical on a canvas of even size.
    void Circle(double cx, double cy, double r, Colour edge, Colour fill = kClear, double width = 1.0)
    {
        for (int y = 0; y < m_h; ++y)
        {
            for (int x = 0; x < m_w; ++x)
            {
                const double d = std::hypot(x - cx, y - cy);
                if (d <= r - width && fill != kClear)
                    Set(x, y, fill);
                else if (d <= r && d > r - width)
                    Set(x, y, edge);
            }
        }
    }

    // Stamps a picture drawn in letters: '.' and ' ' leave the pixel, other letters are
    // colours of `key`.
    void Art(int x0, int y0, const std::vector<const char*>& rows, const std::map<char, Colour>& key)
    {
        for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        {
            // The row ends at its terminating zero and not at a common width, so the rows of one
            // picture may differ in length, as those of the hand cursor do.
            for (int x = 0; rows[y][x]; ++x)
            {
                const char ch = rows[y][x];
                if (ch == '.' || ch == ' ')
                    continue;
                const auto it = key.find(ch);
                // A letter without a colour ends the build step with status 1, so a typing error
                // in a picture cannot turn into a hole in the finished image.
                if (it == key.end())
                {
                    std::fprintf(stderr, "korvo_images: no colour for '%c'\n", ch);
                    std::exit(1);
                }
                Set(x0 + x, y0 + y, it->second);
            }
        }
    }

    // Letters of a 3 x 5 font.
    void Text(int x, int y, const std::string& text, Colour c)
    {
        // Each glyph is fifteen digits, five rows of three from the top; a 1 is a painted pixel.
        // 'D' reads 110, 101, 101, 101, 110. Digit i belongs to column i % 3 and row i / 3.
        static const std::map<char, const char*> font = {
            {'?', "111001011000010"}, {'!', "010010010000010"}, {'+', "000010111010000"},
            {'-', "000000111000000"}, {'f', "011100110100100"}, {'x', "000101010101000"},
            {'D', "110101101101110"}, {'A', "010101111101101"}, {'T', "111010010010010"},
            {'K', "101101110101101"}, {'1', "010110010010111"}, {'2', "110001010100111"},
            {'3', "110001010001110"}, {'S', "011100010001110"}};
        for (char ch : text)
        {
            const auto it = font.find(ch);
            if (it != font.end())
            {
                for (int i = 0; i < 15; ++i)
                {
                    if (it->second[i] == '1')
                        Set(x + i % 3, y + i / 3, c);
                }
            }
            // Three columns for the letter and one for the gap. The step is also made for a
            // character the font lacks, which thus leaves a blank place: "fx" at x = 3 takes
            // columns 3 to 5 and 7 to 9.
            x += 4;
        }
    }

    // Copies each source pixel, transparent ones included, so the target rectangle is replaced and
    // not overlaid. Parts beyond the target's border are cut off by Set.
    void Blit(const Canvas& from, int x0, int y0)
    {
        for (int y = 0; y < from.m_h; ++y)
        {
            for (int x = 0; x < from.m_w; ++x)
                Set(x0 + x, y0 + y, from.At(x, y));
        }
    }

    // A copy turned a quarter clockwise (square canvases).
    Canvas Rotated() const
    {
        Canvas out(m_h, m_w, kClear);
        for (int y = 0; y < m_h; ++y)
        {
            // A pixel (x, y) moves to (height - 1 - y, x). On a 32 x 32 cursor (15, 1) becomes
            // (30, 15). Hot spots are not part of the canvas and must be turned by the same rule,
            // as the find cursors' numbers in Cursors are.
            for (int x = 0; x < m_w; ++x)
                out.Set(m_h - 1 - y, x, At(x, y));
        }
        return out;
    }

private:
    int m_w;
    int m_h;
    // Row after row from the top, m_w pixels in each; the pixel (x, y) is at y * m_w + x.
    std::vector<Colour> m_pixels;
};

// ---- files

void Put16(Bytes& out, unsigned v)
{
    // Low byte first, the order that the bitmap, icon and RIFF formats prescribe, whatever the
    // byte order of the building machine: 0x1234 is stored as 34 12.
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

// Two halves, the low one first. For a colour 0xAARRGGBB this gives the bytes blue, green, red,
// alpha, which is the order of a bitmap's pixels and colour table, so colours can be written
// without being rearranged.
void Put32(Bytes& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Reads exactly four characters and stores no terminating zero, so the tag must have at least
// four.
void PutTag(Bytes& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// The output folder without a trailing slash needed. main sets it before the first image is made,
// and Write puts it in front of each file name.
std::string g_folder;

void Write(const std::string& name, const Bytes& bytes)
{
    const std::string path = g_folder + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A stream that could not be opened stays in its failed state and ignores the write, so this
    // one test reports both a file that cannot be created and a failed write. The folder has to
    // exist already, since opening a file creates no folders.
    if (!out)
    {
        std::fprintf(stderr, "korvo_images: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// The 40-byte BITMAPINFOHEADER shared by the bitmap files and the images within icon and cursor
// files. Its positive height means that rows are stored from the bottom up, which is why the
// writers' loops run y downwards to 0. Compression and image size are 0 for plain pixels; 2835
// pixels per metre is 72 per inch.
void InfoHeader(Bytes& out, int width, int height, int bitCount, int colours)
{
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(bitCount));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, static_cast<std::uint32_t>(colours));
    Put32(out, 0);
}

// A bitmap file with a colour table: every pixel must be one of `palette`.
Bytes IndexedBitmap(const Canvas& canvas, const std::vector<Colour>& palette, int bitCount)
{
    Bytes dib;
    InfoHeader(dib, canvas.Width(), canvas.Height(), bitCount, static_cast<int>(palette.size()));
    // The table entries have a reserved fourth byte, so the alpha of the Colour is masked off:
    // kRed becomes the bytes 00 00 FF 00.
    for (Colour c : palette)
        Put32(dib, c & 0x00FFFFFF);
    // Bitmap rows are padded to a multiple of four bytes. One 16-pixel button at 4 bits needs 64
    // bits, so 8 bytes; the 8-pixel pattern at 1 bit needs one byte and still gets 4.
    const int stride = ((canvas.Width() * bitCount + 31) / 32) * 4;
    for (int y = canvas.Height() - 1; y >= 0; --y)
    {
        Bytes line(static_cast<std::size_t>(stride), 0);
        for (int x = 0; x < canvas.Width(); ++x)
        {
            // The whole value is compared, alpha included, and the first match counts. The palette
            // may have no more entries than bitCount bits can number, 16 for 4 bits and 2 for 1
            // bit, or the index would run into the neighbouring pixel's bits.
            unsigned index = 0;
            while (index < palette.size() && palette[index] != canvas.At(x, y))
                ++index;
            // A colour missing from the palette ends the run instead of being replaced by a near
            // one, so a new button or tree image has to be drawn in the colours of kPalette16.
            if (index == palette.size())
            {
                std::fprintf(stderr, "korvo_images: colour %08X outside the palette\n", canvas.At(x, y));
                std::exit(1);
            }
            // The leftmost pixel takes the highest bits of its byte. At 4 bits, pixel 3 starts at
            // bit 12: byte 1, shifted by 8 - 4 - 4 = 0, the low half. This holds for depths that
            // divide 8, so that no pixel straddles two bytes.
            const int bit = x * bitCount;
            line[static_cast<std::size_t>(bit / 8)] |=
                static_cast<unsigned char>(index << (8 - bitCount - bit % 8));
        }
        dib.insert(dib.end(), line.begin(), line.end());
    }
    Bytes file = {'B', 'M'};
    Put32(file, static_cast<std::uint32_t>(14 + dib.size()));
    Put32(file, 0);
    // Where the pixels start: behind the 14-byte file header, the 40-byte info header and four
    // bytes per colour. That is 118 for the 16-colour strips and 62 for the two-colour pattern.
    Put32(file, static_cast<std::uint32_t>(14 + 40 + 4 * palette.size()));
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

// One 32-bit image of an icon or cursor file: colour rows, then the mask of transparent pixels.
Bytes IconImage(const Canvas& canvas)
{
    // The width stands for both dimensions, so the canvas must be square.
    const int size = canvas.Width();
    Bytes out;
    // The icon format wants the height of the colour rows and the mask rows together, hence twice
    // the size. The colour count is 0 because 32-bit pixels need no table.
    InfoHeader(out, size, size * 2, 32, 0);
    for (int y = size - 1; y >= 0; --y)
    {
        for (int x = 0; x < size; ++x)
        {
            const Colour c = canvas.At(x, y);
            // A transparent pixel is written as four zero bytes whatever its colour bits hold.
            // Rows need no padding here, since each pixel already fills four bytes.
            Put32(out, (c >> 24) == 0 ? 0 : c);
        }
    }
    // Mask rows are padded to four bytes like other bitmap rows, so sizes 16 and 32 both take 4
    // bytes a row. A 16 x 16 image thus has 40 + 1024 + 64 = 1128 bytes and a 32 x 32 one 40 +
    // 4096 + 128 = 4264.
    const int maskStride = ((size + 31) / 32) * 4;
    for (int y = size - 1; y >= 0; --y)
    {
        Bytes line(static_cast<std::size_t>(maskStride), 0);
        for (int x = 0; x < size; ++x)
        {
            // A set bit means that the background shows through; the leftmost pixel is the highest
            // bit.
            if ((canvas.At(x, y) >> 24) == 0)
                line[static_cast<std::size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// An icon file (kind 1) or a cursor file (kind 2, one image, with its hot spot).
Bytes IconFile(unsigned kind, const std::vector<const Canvas*>& images, int hotX = 0, int hotY = 0)
{
    Bytes out;
    Put16(out, 0);
    Put16(out, kind);
    Put16(out, static_cast<unsigned>(images.size()));
    std::vector<Bytes> data;
    // The images are encoded before the directory is written, because each directory entry needs
    // the byte count of its image and the offset that follows from the counts before it.
    for (const Canvas* image : images)
        data.push_back(IconImage(*image));
    // Image data begins after the 6-byte header and one 16-byte entry per image. With sizes 16 and
    // 32 the first image is at 38 and the second at 38 + 1128 = 1166. The data is appended below
    // in the same order, as the offsets assume.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        // One byte per dimension; the format reads 0 as 256, which is what the mask leaves of 256.
        out.push_back(static_cast<unsigned char>(images[i]->Width() & 0xFF));
        out.push_back(static_cast<unsigned char>(images[i]->Height() & 0xFF));
        out.push_back(0);
        out.push_back(0);
        // The same two fields have different meanings: in an icon they are the colour planes and
        // the bits per pixel, in a cursor the hot spot, counted from the top left pixel. Hot spot
        // arguments are ignored for icons.
        Put16(out, kind == 2 ? static_cast<unsigned>(hotX) : 1);
        Put16(out, kind == 2 ? static_cast<unsigned>(hotY) : 32);
        Put32(out, static_cast<std::uint32_t>(data[i].size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(data[i].size());
    }
    for (const Bytes& d : data)
        out.insert(out.end(), d.begin(), d.end());
    return out;
}

// An animated cursor: a RIFF "ACON" file whose frames are cursor files.
Bytes AnimatedCursor(const std::vector<Canvas>& frames, int hotX, int hotY, unsigned jiffies)
{
    Bytes header;
    PutTag(header, "anih");
    // The first 36 is the length of the chunk, the second the size field with which the header
    // structure itself begins.
    Put32(header, 36);
    Put32(header, 36);
    // The number of stored frames and the number of steps in one round. They are equal, so the
    // frames play once each in stored order and no sequence chunk is needed.
    Put32(header, static_cast<std::uint32_t>(frames.size()));
    Put32(header, static_cast<std::uint32_t>(frames.size()));
    for (int i = 0; i < 4; ++i)
        Put32(header, 0); // size and depth come from the frames
    // The time each frame stays, in sixtieths of a second. The value 10 that main passes shows a
    // frame for a sixth of a second, so four frames take two thirds of a second.
    Put32(header, jiffies);
    Put32(header, 1); // the frames are icon or cursor files
    Bytes list;
    PutTag(list, "LIST");
    Bytes frameData;
    // The list type is part of the list's content, so it goes into frameData and is counted in the
    // length written after "LIST".
    PutTag(frameData, "fram");
    for (const Canvas& frame : frames)
    {
        const Bytes cursor = IconFile(2, {&frame}, hotX, hotY);
        PutTag(frameData, "icon");
        Put32(frameData, static_cast<std::uint32_t>(cursor.size()));
        frameData.insert(frameData.end(), cursor.begin(), cursor.end());
        // RIFF chunks start at even offsets. The padding byte comes after an odd-sized frame and
        // is left out of the frame's own length, but it does count towards the list's.
        if (cursor.size() % 2)
            frameData.push_back(0);
    }
    Put32(list, static_cast<std::uint32_t>(frameData.size()));
    list.insert(list.end(), frameData.begin(), frameData.end());
    Bytes out;
    PutTag(out, "RIFF");
    // Counts what follows this field: the four letters "ACON", the header chunk and the list. The
    // "RIFF" tag and the field itself are excluded.
    Put32(out, static_cast<std::uint32_t>(4 + header.size() + list.size()));
    PutTag(out, "ACON");
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), list.begin(), list.end());
    return out;
}

// ---- tool bar buttons (16 x 15 on the button face)

using Glyph = std::function<void(Canvas&)>;

// A white sheet with its upper right corner folded. The corner is cut away by painting it in kFace
// after the box, and the fold is drawn last over the cut. Since it is painted and not transparent,
// Page fits only a canvas with the button face as background, such as ToolBar supplies.
void Page(Canvas& c, int x0, int y0, int x1, int y1)
{
    c.Box(x0, y0, x1, y1, kWhite);
    c.Line(x1 - 3, y0, x1, y0 + 3, kBlack);
    c.Fill(x1 - 2, y0, x1, y0 + 1, kFace);
    c.Set(x1, y0 + 2, kFace);
    c.Line(x1 - 3, y0, x1 - 3, y0 + 3, kBlack);
    c.Line(x1 - 3, y0 + 3, x1, y0 + 3, kBlack);
}

// One-pixel lines on every second row, each odd one two pixels shorter so that they look like
// text. With x from 3 to 7, y0 = 3 and count 4, the rows are 3, 5, 7 and 9 and end at 7, 5, 7 and
// 5.
void TextLines(Canvas& c, int x0, int x1, int y0, int count)
{
    for (int i = 0; i < count; ++i)
        c.Line(x0, y0 + 2 * i, x1 - (i % 2) * 2, y0 + 2 * i, kGrey);
}

void Window(Canvas& c, int x0, int y0, int x1, int y1)
{
    c.Box(x0, y0, x1, y1, kWhite);
    c.Fill(x0 + 1, y0 + 1, x1 - 1, y0 + 2, kNavy);
}

void Folder(Canvas& c)
{
    c.Art(0, 2,
          {"..........KKK...", ".........K...K.K", "..............KK", ".KKK.........KKK", "KYWYKKKKKKK.....",
           "KWYWYWYWYWK.....", "KYWYWYKKKKKKKKKK", "KWYWYKoooooooooK", "KYWYKoooooooooK.", "KWYKoooooooooK..",
           "KYKoooooooooK...", "KKKKKKKKKKKK...."},
          {{'K', kBlack}, {'Y', kYellow}, {'W', kWhite}, {'o', kOlive}});
}

// The size is fixed at 14 x 13 pixels; the arguments set the upper left corner. The label and the
// shutter are painted over the body, and the white slot over the shutter, so the order matters.
void Floppy(Canvas& c, int x0, int y0)
{
    c.Box(x0, y0, x0 + 13, y0 + 12, kNavy);
    c.Box(x0 + 3, y0, x0 + 10, y0 + 5, kWhite);
    c.Box(x0 + 3, y0 + 8, x0 + 10, y0 + 12, kBlack);
    c.Fill(x0 + 8, y0 + 9, x0 + 9, y0 + 11, kWhite);
}

void Magnifier(Canvas& c, double cx, double cy, double r)
{
    c.Circle(cx, cy, r, kBlack, kCyan, 1.2);
    // The handle starts on the ring at the lower right, where 0.7 approximates the cosine of 45
    // degrees. For the centre (9.5, 8.5) and radius 3.5 this is (11, 10) after truncation. A
    // second line one column to the right makes the handle thicker.
    const int hx = static_cast<int>(cx + r * 0.7);
    const int hy = static_cast<int>(cy + r * 0.7);
    c.Line(hx, hy, hx + 3, hy + 3, kBlack);
    c.Line(hx + 1, hy, hx + 4, hy + 3, kBlack);
}

void RunSymbol(Canvas& c)
{
    // Six columns, each two pixels shorter than the one before, form a triangle pointing right:
    // column 2 covers rows 2 to 12 and column 7 just row 7.
    for (int i = 0; i < 6; ++i)
        c.Line(2 + i, 2 + i, 2 + i, 12 - i, kGreen);
    c.Box(10, 4, 14, 10, kRed);
}

void Arrow(Canvas& c, int x0, int y0, int x1, int y1, Colour col)
{
    c.Line(x0, y0, x1, y1, col);
    // The direction is reduced to -1, 0 or 1 per axis, so the head takes one of eight directions
    // whatever the slope. Pointing right at (14, 7), the barbs end at (12, 9) and (12, 5);
    // pointing to the lower right, they run straight left and straight up, four pixels each. Equal
    // end points give no head.
    const int dx = (x1 > x0) - (x1 < x0);
    const int dy = (y1 > y0) - (y1 < y0);
    // Two barbs back from the tip, at right angles to each other.
    c.Line(x1, y1, x1 - 2 * dx - 2 * dy, y1 - 2 * dy + 2 * dx, col);
    c.Line(x1, y1, x1 - 2 * dx + 2 * dy, y1 - 2 * dy - 2 * dx, col);
}

void WindowsTiled(Canvas& c, bool horizontal)
{
    // Horizontal tiling puts the windows one above the other, full width; vertical tiling puts
    // them side by side.
    if (horizontal)
    {
        Window(c, 1, 1, 14, 6);
        Window(c, 1, 8, 14, 13);
    }
    else
    {
        Window(c, 1, 2, 7, 13);
        Window(c, 8, 2, 14, 13);
    }
}

// Two boxes of different sizes and the edge or centre they share.
void Align(Canvas& c, char how)
{
    // In the four edge cases the black line runs directly beside the edges that are lined up. In
    // the centre cases both boxes are symmetrical about row or column 7, and the red line is drawn
    // last so that it shows across them. A letter without a case leaves the button empty.
    switch (how)
    {
    case 'L':
        c.Line(2, 1, 2, 13, kBlack);
        c.Box(3, 2, 9, 5, kBlue);
        c.Box(3, 8, 13, 12, kBlue);
        break;
    case 'R':
        c.Line(13, 1, 13, 13, kBlack);
        c.Box(6, 2, 12, 5, kBlue);
        c.Box(2, 8, 12, 12, kBlue);
        break;
    case 'T':
        c.Line(1, 2, 14, 2, kBlack);
        c.Box(2, 3, 5, 9, kBlue);
        c.Box(8, 3, 12, 13, kBlue);
        break;
    case 'B':
        c.Line(1, 12, 14, 12, kBlack);
        c.Box(2, 5, 5, 11, kBlue);
        c.Box(8, 1, 12, 11, kBlue);
        break;
    case 'H': // horizontal centres on one line
        c.Box(2, 5, 5, 9, kBlue);
        c.Box(8, 2, 12, 12, kBlue);
        c.Line(1, 7, 14, 7, kRed);
        break;
    case 'V': // vertical centres on one line
        c.Box(5, 2, 9, 5, kBlue);
        c.Box(2, 8, 12, 12, kBlue);
        c.Line(7, 1, 7, 13, kRed);
        break;
    }
}

// The arrows point inwards from the page's edges along the axis on which the box is centred: from
// the left and right for horizontal, from the top and bottom for vertical.
void CentreOnPage(Canvas& c, bool horizontal)
{
    c.Frame(0, 1, 15, 13, kGrey);
    c.Box(6, 5, 9, 9, kBlue);
    if (horizontal)
    {
        Arrow(c, 1, 7, 4, 7, kBlack);
        Arrow(c, 14, 7, 11, 7, kBlack);
    }
    else
    {
        Arrow(c, 7, 2, 7, 3, kBlack);
        Arrow(c, 7, 12, 7, 11, kBlack);
    }
}

void SpaceEvenly(Canvas& c, bool horizontal)
{
    // Boxes three pixels thick at a pitch of five, so equal gaps of two remain: 1 to 3, 6 to 8 and
    // 11 to 13.
    for (int i = 0; i < 3; ++i)
    {
        if (horizontal)
            c.Box(1 + 5 * i, 4, 3 + 5 * i, 10, kBlue);
        else
            c.Box(3, 1 + 5 * i, 12, 3 + 5 * i, kBlue);
    }
}

// The dimension that is not shared differs visibly: for equal widths the boxes are 4 and 5 rows
// high, for equal heights 4 and 5 columns wide. The last branch is taken whenever width is false,
// so height is tested only together with width.
void SameSize(Canvas& c, bool width, bool height)
{
    // Two boxes that now share their width, height or both.
    if (width && height)
    {
        c.Box(1, 1, 6, 6, kBlue);
        c.Box(9, 8, 14, 13, kBlue);
    }
    else if (width)
    {
        c.Box(2, 1, 13, 4, kBlue);
        c.Box(2, 9, 13, 13, kBlue);
        c.Line(1, 6, 14, 6, kRed);
    }
    else
    {
        c.Box(1, 2, 4, 13, kBlue);
        c.Box(10, 2, 14, 13, kBlue);
        c.Line(7, 1, 7, 14, kRed);
    }
}

// The button pictures by name, built on the first call and kept. Each function gets a fresh 16 x
// 15 canvas in kFace from ToolBar and paints over it, in colours of kPalette16. The names are the
// link to the lists in main; renaming one here means renaming it in each bar that uses it.
const std::map<std::string, Glyph>& Glyphs()
{
    static const std::map<std::string, Glyph> glyphs = {
        {"open", [](Canvas& c) { Folder(c); }},
        {"save", [](Canvas& c) { Floppy(c, 1, 1); }},
        {"exit",
         [](Canvas& c) {
             c.Box(2, 1, 8, 13, kOlive);
             c.Set(7, 7, kYellow);
             Arrow(c, 9, 7, 14, 7, kRed);
             c.Line(9, 6, 13, 6, kRed);
         }},
        {"print",
         [](Canvas& c) {
             // Drawn from back to front: the paper going in, then the printer's body over its
             // lower edge, then the printed sheet over the body.
             c.Box(4, 1, 11, 5, kWhite);
             c.Box(1, 5, 14, 10, kGrey);
             c.Set(12, 7, kLime);
             c.Box(4, 9, 11, 13, kWhite);
             c.Line(5, 11, 10, 11, kBlack);
         }},
        {"preview",
         [](Canvas& c) {
             Page(c, 1, 0, 10, 12);
             TextLines(c, 3, 7, 3, 4);
             Magnifier(c, 9.5, 8.5, 3.5);
         }},
        {"run", [](Canvas& c) { RunSymbol(c); }},
        {"stations",
         [](Canvas& c) {
             c.Box(1, 2, 5, 6, kTeal);
             c.Box(10, 2, 14, 6, kTeal);
             c.Box(5, 9, 10, 13, kGrey);
             c.Line(3, 7, 3, 11, kBlack);
             c.Line(3, 11, 4, 11, kBlack);
             c.Line(12, 7, 12, 11, kBlack);
             c.Line(11, 11, 12, 11, kBlack);
         }},
        {"events",
         [](Canvas& c) {
             c.Art(2, 1,
                   {"....KKK.....", "...KYYYK....", "..KYYYYYK...", "..KYYYYYK...", "..KYYYYYK...",
                    ".KYYYYYYYK..", ".KYYYYYYYK..", "KYYYYYYYYYK.", "KKKKKKKKKKK.", "....KKK....."},
                   {{'K', kBlack}, {'Y', kYellow}});
             c.Line(13, 2, 14, 1, kRed);
             c.Line(13, 5, 15, 5, kRed);
         }},
        {"scripts",
         [](Canvas& c) {
             Page(c, 1, 0, 12, 14);
             c.Text(3, 4, "fx", kNavy);
             TextLines(c, 3, 9, 11, 2);
         }},
        {"cut",
         [](Canvas& c) {
             c.Line(5, 1, 9, 8, kBlack);
             c.Line(10, 1, 6, 8, kBlack);
             c.Circle(4.5, 10.5, 2.5, kNavy);
             c.Circle(10.5, 10.5, 2.5, kNavy);
         }},
        {"copy",
         [](Canvas& c) {
             Page(c, 1, 0, 9, 9);
             TextLines(c, 3, 6, 3, 3);
             Page(c, 6, 5, 14, 14);
             TextLines(c, 8, 11, 8, 3);
         }},
        {"paste",
         [](Canvas& c) {
             c.Box(1, 2, 11, 14, kOlive);
             c.Box(4, 1, 8, 3, kGrey);
             Page(c, 6, 6, 14, 14);
             TextLines(c, 8, 11, 9, 2);
         }},
        {"library",
         [](Canvas& c) {
             c.Box(1, 3, 4, 13, kRed);
             c.Box(5, 1, 8, 13, kBlue);
             c.Box(9, 4, 12, 13, kGreen);
             c.Line(0, 14, 14, 14, kBlack);
         }},
        {"insertitem",
         [](Canvas& c) {
             // The first two books of the "library" picture at the same places, with a green plus
             // sign where the third one stood.
             c.Box(1, 3, 4, 13, kRed);
             c.Box(5, 1, 8, 13, kBlue);
             c.Fill(11, 6, 12, 13, kGreen);
             c.Fill(8, 9, 15, 10, kGreen);
         }},
        {"select",
         [](Canvas& c) {
             c.Art(4, 1,
                   {"K.......", "KK......", "KWK.....", "KWWK....", "KWWWK...", "KWWWWK..", "KWWWWWK.",
                    "KWWWWWWK", "KWWWKKKK", "KWKWK...", "KK.KWK..", "K...KWK.", ".....KK."},
                   {{'K', kBlack}, {'W', kWhite}});
         }},
        {"order",
         [](Canvas& c) {
             c.Box(1, 1, 9, 8, kBlue);
             c.Box(6, 5, 14, 13, kRed);
         }},
        {"line", [](Canvas& c) { c.Line(2, 12, 13, 2, kBlack); }},
        {"elbow",
         [](Canvas& c) {
             c.Line(2, 12, 2, 3, kBlack);
             c.Line(2, 3, 13, 3, kBlack);
         }},
        {"pages",
         [](Canvas& c) {
             Page(c, 0, 0, 7, 9);
             Page(c, 3, 2, 10, 11);
             Page(c, 6, 4, 13, 13);
             TextLines(c, 8, 11, 8, 3);
         }},
        {"tilehorz", [](Canvas& c) { WindowsTiled(c, true); }},
        {"tilevert", [](Canvas& c) { WindowsTiled(c, false); }},
        {"cascade",
         [](Canvas& c) {
             Window(c, 0, 0, 9, 7);
             Window(c, 3, 3, 12, 10);
             Window(c, 6, 6, 15, 14);
         }},
        {"contexthelp",
         [](Canvas& c) {
             c.Art(0, 1,
                   {"K.......", "KK......", "KWK.....", "KWWK....", "KWWWK...", "KWWWWK..", "KWWKKK..",
                    "KKWK....", "K.KWK..."},
                   {{'K', kBlack}, {'W', kWhite}});
             c.Art(9, 2,
                   {".NNNN.", "NN..NN", "....NN", "...NN.", "..NN..", "..NN..", "......", "..NN..", "..NN.."},
                   {{'N', kNavy}});
         }},
        {"valueitem",
         [](Canvas& c) {
             // A field with a number in it.
             c.Box(1, 3, 14, 11, kWhite);
             c.Art(3, 5, {"YY.YYY.YYY", ".Y...Y...Y", ".Y.YYY..YY", ".Y.Y.....Y", "YYYYYY.YYY"},
                   {{'Y', kNavy}});
         }},
        {"drawingitem",
         [](Canvas& c) {
             // A frame, a line and a circle.
             c.Frame(1, 1, 9, 8, kBlack);
             c.Line(3, 13, 14, 10, kRed);
             c.Circle(11.0, 5.0, 3.5, kGreen);
         }},
        {"zoomin",
         [](Canvas& c) {
             Magnifier(c, 6.5, 6.5, 5);
             c.Line(4, 6, 9, 6, kBlack);
             c.Line(6, 4, 6, 9, kBlack);
         }},
        {"zoomout",
         [](Canvas& c) {
             Magnifier(c, 6.5, 6.5, 5);
             c.Line(4, 6, 9, 6, kBlack);
         }},
        {"dataload",
         [](Canvas& c) {
             Page(c, 4, 3, 14, 14);
             c.Text(7, 7, "D", kNavy);
             Arrow(c, 2, 0, 2, 8, kGreen);
         }},
        {"datasave",
         [](Canvas& c) {
             Page(c, 4, 3, 14, 14);
             c.Text(7, 7, "D", kNavy);
             c.Box(0, 0, 6, 6, kNavy);
             c.Box(2, 0, 4, 2, kWhite);
         }},
        {"trend",
         [](Canvas& c) {
             c.Line(1, 1, 1, 13, kBlack);
             c.Line(1, 13, 14, 13, kBlack);
             // Heights of twelve points in rows, so a smaller number is higher up. They are joined
             // by eleven segments over columns 3 to 14; the bound in the loop has to match the
             // number of values.
             const int ys[] = {10, 9, 7, 8, 5, 6, 4, 3, 5, 2, 3, 1};
             for (int i = 0; i + 1 < 12; ++i)
                 c.Line(3 + i, ys[i], 4 + i, ys[i + 1], kBlue);
         }},
        {"alarm",
         [](Canvas& c) {
             for (int y = 1; y <= 13; ++y)
             {
                 // The triangle widens by one pixel on each side every second row: row 1 covers
                 // columns 7 to 8 and row 13 columns 1 to 14.
                 const int half = (y - 1) / 2;
                 c.Line(7 - half, y, 8 + half, y, kRed);
             }
             c.Line(1, 13, 14, 13, kMaroon);
             c.Fill(7, 5, 8, 9, kWhite);
             c.Fill(7, 11, 8, 12, kWhite);
         }},
        {"zoom",
         [](Canvas& c) {
             Magnifier(c, 6.5, 6.5, 5);
             c.Text(5, 4, "+", kBlack);
         }},
        {"fit",
         [](Canvas& c) {
             c.Box(4, 4, 11, 10, kCyan);
             Arrow(c, 3, 3, 0, 0, kBlack);
             Arrow(c, 12, 3, 15, 0, kBlack);
             Arrow(c, 3, 11, 0, 14, kBlack);
             Arrow(c, 12, 11, 15, 14, kBlack);
         }},
        {"fullscreen",
         [](Canvas& c) {
             c.Box(0, 1, 15, 11, kNavy);
             c.Frame(2, 3, 13, 9, kWhite);
             c.Fill(6, 12, 9, 12, kGrey);
             c.Fill(3, 13, 12, 13, kGrey);
         }},
        {"operatortext",
         [](Canvas& c) {
             Page(c, 0, 1, 10, 14);
             TextLines(c, 2, 7, 5, 4);
             c.Line(7, 11, 14, 4, kOlive);
             c.Line(8, 11, 15, 4, kYellow);
             c.Set(6, 12, kBlack);
         }},
        {"stopblink",
         [](Canvas& c) {
             c.Circle(7.5, 7, 5.5, kBlack, kYellow);
             c.Line(2, 12, 13, 1, kRed);
             c.Line(3, 12, 14, 1, kRed);
         }},
        {"login",
         [](Canvas& c) {
             c.Circle(4.5, 7.5, 3.5, kBlack, kYellow);
             c.Set(4, 7, kBlack);
             c.Fill(8, 7, 14, 8, kOlive);
             c.Fill(12, 9, 12, 11, kOlive);
             c.Fill(14, 9, 14, 10, kOlive);
         }},
        {"reconnect",
         [](Canvas& c) {
             c.Box(1, 5, 5, 9, kGrey);
             c.Fill(6, 6, 7, 6, kBlack);
             c.Fill(6, 8, 7, 8, kBlack);
             c.Box(10, 5, 14, 9, kGrey);
             c.Line(8, 7, 9, 7, kBlack);
             Arrow(c, 3, 3, 12, 3, kGreen);
             Arrow(c, 12, 11, 3, 11, kGreen);
         }},
        {"undo",
         [](Canvas& c) {
             c.Art(1, 2,
                   {"...B........", "..BB........", ".BBBBBBBB...", "BBBBBBBBBB..", ".BBB.....BB.",
                    "..BB......BB", "...B......BB", "..........BB", ".........BB.", "........BB..",
                    "......BBB..."},
                   {{'B', kBlue}});
         }},
        {"fix",
         [](Canvas& c) {
             c.Box(3, 7, 12, 14, kYellow);
             c.Frame(5, 2, 10, 7, kBlack);
             c.Frame(6, 3, 9, 7, kBlack);
             c.Set(7, 10, kBlack);
             c.Set(8, 10, kBlack);
             c.Line(7, 11, 8, 11, kBlack);
         }},
        {"unfix",
         [](Canvas& c) {
             c.Box(3, 7, 12, 14, kYellow);
             c.Frame(8, 1, 13, 6, kBlack);
             c.Frame(9, 2, 12, 7, kBlack);
             // Wipes out the lower end of the shackle's left leg in the background colour, which
             // makes the lock look open. It has to follow the box and both frames.
             c.Fill(8, 6, 9, 7, kFace);
             c.Set(7, 10, kBlack);
             c.Set(8, 10, kBlack);
             c.Line(7, 11, 8, 11, kBlack);
         }},
        {"alignleft", [](Canvas& c) { Align(c, 'L'); }},
        {"alignright", [](Canvas& c) { Align(c, 'R'); }},
        {"aligntop", [](Canvas& c) { Align(c, 'T'); }},
        {"alignbottom", [](Canvas& c) { Align(c, 'B'); }},
        {"alignhcentre", [](Canvas& c) { Align(c, 'H'); }},
        {"alignvcentre", [](Canvas& c) { Align(c, 'V'); }},
        {"centrehorz", [](Canvas& c) { CentreOnPage(c, true); }},
        {"centrevert", [](Canvas& c) { CentreOnPage(c, false); }},
        {"spacehorz", [](Canvas& c) { SpaceEvenly(c, true); }},
        {"spacevert", [](Canvas& c) { SpaceEvenly(c, false); }},
        {"samesize", [](Canvas& c) { SameSize(c, true, true); }},
        {"sameheight", [](Canvas& c) { SameSize(c, false, true); }},
        {"samewidth", [](Canvas& c) { SameSize(c, true, false); }},
    };
    return glyphs;
}

// Puts the named pictures side by side into one strip. The position in the list is the image
// index, so button i occupies the columns from 16 * i to 16 * i + 15, and reordering the names
// changes which button shows which picture.
void ToolBar(const std::string& file, const std::vector<std::string>& buttons)
{
    Canvas strip(16 * static_cast<int>(buttons.size()), 15, kFace);
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        const auto it = Glyphs().find(buttons[i]);
        // An unknown name stops the run, so a misspelt button cannot leave an empty place in the
        // bar.
        if (it == Glyphs().end())
        {
            std::fprintf(stderr, "korvo_images: no button picture '%s'\n", buttons[i].c_str());
            std::exit(1);
        }
        // Each picture gets its own canvas, whose clipping keeps it from painting into the
        // neighbouring button.
        Canvas button(16, 15, kFace);
        it->second(button);
        strip.Blit(button, 16 * static_cast<int>(i), 0);
    }
    Write(file, IndexedBitmap(strip, std::vector<Colour>(std::begin(kPalette16), std::end(kPalette16)), 4));
}

// ---- the configuration tree's images (18 x 16 each, magenta transparent)

// Images 0 and 1 are the whole configuration (closed and open); then, for each communication
// system kind k from 4 down to 0, a closed folder (14 - 3k), an open folder (15 - 3k) and a
// variable (16 - 3k), in the kind's colour. Images 17 and 18 mark the tabs of tab controls
// over this list: the tree (a root with two branches) and the list (rows of entries).
void ConfigTreeImages(const std::string& file)
{
    // Indexed by the kind number. The strip holds the kinds in reverse, so the last colour here
    // appears first in it.
    const Colour kindColours[5] = {kOlive, kBlue, kGreen, kGrey, kPurple};
    constexpr int kWidth = 18;
    // Room for the images 0 to 28. Places that are not painted, such as 19, stay magenta and so
    // wholly transparent; for the same reason kMagenta must not be used as a drawing colour in
    // these trees.
    Canvas strip(kWidth * 29, 16, kMagenta);
    auto closed = [](Canvas& c, Colour colour) {
        c.Box(1, 4, 16, 14, colour);
        c.Box(1, 2, 7, 4, colour);
    };
    auto open = [](Canvas& c, Colour colour) {
        c.Box(1, 2, 7, 4, colour);
        c.Box(1, 4, 14, 14, kWhite);
        // The front flap, wider towards the bottom because of the whole-number division: row 7
        // runs from column 5 to 14, row 11 from 4 to 15 and row 14 from 3 to 16. It is drawn over
        // the white inside of the folder.
        for (int y = 7; y <= 14; ++y)
            c.Line(3 + (14 - y) / 3, y, 16 - (14 - y) / 3, y, colour);
        c.Line(3, 7, 16, 7, kBlack);
        c.Line(1, 14, 16, 14, kBlack);
    };
    auto variable = [](Canvas& c, Colour colour) {
        c.Box(4, 3, 13, 12, colour);
        c.Fill(7, 6, 10, 9, kWhite);
    };
    Canvas root(kWidth, 16, kMagenta);
    closed(root, kNavy);
    strip.Blit(root, 0, 0);
    Canvas rootOpen(kWidth, 16, kMagenta);
    open(rootOpen, kNavy);
    strip.Blit(rootOpen, kWidth, 0);
    for (int kind = 0; kind <= 4; ++kind)
    {
        // Kind 4 gives 2, so its images are 2, 3 and 4; kind 0 gives 14, so its images are 14, 15
        // and 16. Together the five kinds fill 2 to 16 without a gap.
        const int first = 14 - 3 * kind;
        Canvas folder(kWidth, 16, kMagenta);
        closed(folder, kindColours[kind]);
        strip.Blit(folder, kWidth * first, 0);
        Canvas opened(kWidth, 16, kMagenta);
        open(opened, kindColours[kind]);
        strip.Blit(opened, kWidth * (first + 1), 0);
        Canvas item(kWidth, 16, kMagenta);
        variable(item, kindColours[kind]);
        strip.Blit(item, kWidth * (first + 2), 0);
    }
    Canvas treeTab(kWidth, 16, kMagenta);
    treeTab.Box(1, 0, 6, 4, kYellow);
    treeTab.Line(3, 5, 3, 13, kBlack);
    treeTab.Line(4, 7, 8, 7, kBlack);
    treeTab.Line(4, 13, 8, 13, kBlack);
    treeTab.Box(9, 5, 14, 9, kYellow);
    treeTab.Box(9, 11, 14, 15, kBlue);
    strip.Blit(treeTab, kWidth * 17, 0);
    Canvas listTab(kWidth, 16, kMagenta);
    listTab.Box(1, 1, 16, 14, kWhite);
    for (int row = 0; row < 4; ++row)
    {
        // Rows 3, 6, 9 and 12, each a 2 x 2 bullet and a line that ends at column 14 or 11 in
        // turn.
        const int y = 3 + 3 * row;
        listTab.Fill(3, y, 4, y + 1, kBlue);
        listTab.Line(6, y, 14 - (row % 2) * 3, y, kBlack);
    }
    strip.Blit(listTab, kWidth * 18, 0);
    // The identifier manager's images: a server, a group and a script module (20 to 22), the
    // folders of scripts, servers, groups, variables and message definitions (23 to 27) and
    // its root (28); 19 stays empty.
    const Colour objectColours[3] = {kTeal, kMaroon, kNavy};
    for (int i = 0; i < 3; ++i)
    {
        Canvas item(kWidth, 16, kMagenta);
        variable(item, objectColours[i]);
        strip.Blit(item, kWidth * (20 + i), 0);
    }
    const Colour folderColours[6] = {kNavy, kTeal, kMaroon, kOlive, kRed, kBlack};
    for (int i = 0; i < 6; ++i)
    {
        Canvas folder(kWidth, 16, kMagenta);
        closed(folder, folderColours[i]);
        strip.Blit(folder, kWidth * (23 + i), 0);
    }
    Write(file, IndexedBitmap(strip, std::vector<Colour>(std::begin(kPalette16), std::end(kPalette16)), 4));
}

// ---- the network browse tree's images (16 x 16 each, magenta transparent), one per node type:
// root, this computer, network root, network, group, domain, computer, share, folder, file, the
// three OPC server categories and an OPC server.
void NetTreeImages(const std::string& file)
{
    constexpr int kSize = 16;
    // The factor 14 has to equal the number of entries in the images list below. A further entry
    // would be clipped away without a message, and a missing one would leave a transparent place
    // at the end.
    Canvas strip(kSize * 14, kSize, kMagenta);
    auto monitor = [](Canvas& c, Colour screen) {
        c.Box(1, 2, 14, 11, kGrey);
        c.Box(3, 4, 12, 9, screen);
        c.Box(5, 12, 10, 14, kGrey);
    };
    auto globe = [](Canvas& c, Colour land) {
        c.Circle(7.5, 7.5, 6.5, kBlack, kCyan);
        c.Fill(4, 4, 7, 8, land);
        c.Fill(9, 8, 11, 11, land);
    };
    auto folder = [](Canvas& c, Colour colour) {
        c.Box(1, 4, 14, 13, colour);
        c.Box(1, 2, 6, 4, colour);
    };
    auto server = [](Canvas& c, Colour lamp) {
        c.Box(3, 1, 12, 14, kGrey);
        c.Line(5, 4, 10, 4, kBlack);
        c.Line(5, 6, 10, 6, kBlack);
        c.Fill(9, 11, 10, 12, lamp);
    };
    // The position in this list is the image index, so the order is the order of the node types
    // named above. The small shapes of the drawings are shared, and colour or an added box in the
    // lower right corner tells related types apart.
    std::vector<std::function<void(Canvas&)>> images = {
        [&](Canvas& c) { globe(c, kGreen); },
        [&](Canvas& c) { monitor(c, kTeal); },
        [&](Canvas& c) { globe(c, kOlive); },
        [&](Canvas& c) { globe(c, kGreen); },
        [&](Canvas& c) {
            monitor(c, kNavy);
            c.Box(9, 9, 15, 15, kGrey);
        },
        [&](Canvas& c) {
            globe(c, kGreen);
            c.Box(9, 9, 15, 15, kYellow);
        },
        [&](Canvas& c) { monitor(c, kBlue); },
        [&](Canvas& c) {
            folder(c, kYellow);
            c.Line(2, 15, 13, 15, kBlue);
        },
        [&](Canvas& c) { folder(c, kYellow); },
        [&](Canvas& c) {
            c.Box(3, 1, 12, 14, kWhite);
            c.Line(5, 4, 10, 4, kGrey);
            c.Line(5, 7, 10, 7, kGrey);
        },
        [&](Canvas& c) { folder(c, kOlive); },
        [&](Canvas& c) { folder(c, kTeal); },
        [&](Canvas& c) { folder(c, kGreen); },
        [&](Canvas& c) { server(c, kLime); },
    };
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        Canvas image(kSize, kSize, kMagenta);
        images[i](image);
        strip.Blit(image, kSize * static_cast<int>(i), 0);
    }
    Write(file, IndexedBitmap(strip, std::vector<Colour>(std::begin(kPalette16), std::end(kPalette16)), 4));
}

// ---- the assignment dialog's tree images (16 x 16 each, magenta transparent), one per item
// kind: project, unused computer, computer, application, groups root, group, screen, math,
// event, tag, maths root.
void AssignTreeImages(const std::string& file)
{
    constexpr int kSize = 16;
    // As for the network tree, the factor must match the list below, here 11 entries in the order
    // of the item kinds.
    Canvas strip(kSize * 11, kSize, kMagenta);
    auto monitor = [](Canvas& c, Colour screen) {
        c.Box(1, 2, 14, 11, kGrey);
        c.Box(3, 4, 12, 9, screen);
        c.Box(5, 12, 10, 14, kGrey);
    };
    auto folder = [](Canvas& c, Colour colour) {
        c.Box(1, 4, 14, 13, colour);
        c.Box(1, 2, 6, 4, colour);
    };
    std::vector<std::function<void(Canvas&)>> images = {
        [&](Canvas& c) {
            c.Box(1, 1, 14, 14, kNavy);
            c.Fill(4, 4, 11, 11, kWhite);
        },
        [&](Canvas& c) { monitor(c, kGrey); },
        [&](Canvas& c) { monitor(c, kTeal); },
        [&](Canvas& c) {
            c.Box(2, 2, 13, 13, kWhite);
            c.Fill(3, 3, 12, 4, kNavy);
        },
        [&](Canvas& c) { folder(c, kYellow); },
        [&](Canvas& c) {
            c.Box(1, 1, 8, 8, kYellow);
            c.Box(6, 6, 14, 14, kOlive);
        },
        [&](Canvas& c) {
            c.Box(1, 2, 14, 13, kWhite);
            c.Fill(3, 4, 12, 11, kBlue);
        },
        [&](Canvas& c) {
            c.Box(3, 1, 12, 14, kWhite);
            c.Line(5, 4, 10, 4, kPurple);
            c.Line(5, 7, 10, 7, kPurple);
            c.Line(5, 10, 10, 10, kPurple);
        },
        [&](Canvas& c) {
            c.Box(6, 1, 9, 10, kRed);
            c.Box(6, 12, 9, 14, kRed);
        },
        [&](Canvas& c) {
            c.Box(4, 3, 11, 12, kGreen);
            c.Fill(6, 5, 9, 10, kWhite);
        },
        [&](Canvas& c) { folder(c, kPurple); },
    };
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        Canvas image(kSize, kSize, kMagenta);
        images[i](image);
        strip.Blit(image, kSize * static_cast<int>(i), 0);
    }
    Write(file, IndexedBitmap(strip, std::vector<Colour>(std::begin(kPalette16), std::end(kPalette16)), 4));
}

// ---- icons

Canvas MainIcon(int size)
{
    // A monitor with a trend line: the supervisory program.
    Canvas c(size, size, kClear);
    // The picture is designed on a 32 x 32 grid and scaled by k. At size 32 the coordinates stay
    // as they are; at size 16 they are halved, with halves rounded away from zero: 5 becomes 3.
    // The other scaled icons work in the same way.
    const double k = size / 32.0;
    auto s = [k](double v) { return static_cast<int>(std::lround(v * k)); };
    c.Box(s(1), s(3), s(30), s(23), kGrey);
    c.Box(s(3), s(5), s(28), s(21), kNavy, kBlack);
    const double points[][2] = {{4, 17}, {9, 13}, {13, 15}, {18, 8}, {22, 11}, {27, 7}};
    for (int i = 0; i + 1 < 6; ++i)
    {
        c.Line(s(points[i][0]), s(points[i][1]), s(points[i + 1][0]), s(points[i + 1][1]), kLime);
        // At the larger size a second line one row lower makes the trend two pixels thick; at 16
        // pixels one line is enough and a second would fill the small screen.
        if (size >= 32)
            c.Line(s(points[i][0]), s(points[i][1]) + 1, s(points[i + 1][0]), s(points[i + 1][1]) + 1, kLime);
    }
    c.Line(s(4), s(19), s(27), s(19), kRed);
    c.Box(s(12), s(24), s(19), s(26), kGrey);
    c.Box(s(7), s(27), s(24), s(29), kGrey);
    return c;
}

Canvas PageIcon(int size)
{
    // A screen page with a tank, a pipe and a valve.
    Canvas c(size, size, kClear);
    const double k = size / 32.0;
    auto s = [k](double v) { return static_cast<int>(std::lround(v * k)); };
    c.Box(s(3), s(1), s(28), s(30), kWhite);
    c.Box(s(6), s(6), s(13), s(24), kCyan);
    c.Fill(s(7), s(14), s(12), s(23), kBlue);
    c.Line(s(13), s(20), s(24), s(20), kBlack);
    c.Line(s(13), s(21), s(24), s(21), kBlack);
    // The valve is painted after the two pipe lines and covers their middle.
    c.Box(s(17), s(17), s(21), s(24), kRed);
    c.Box(s(19), s(5), s(25), s(10), kGreen);
    return c;
}

// The message dialog's four icons, 32 x 32: a stop sign, a question, a warning and a note.
Canvas MessageIcon(char kind)
{
    // Chooses by letter: '!' draws the triangle and returns, 'x' and '?' put their sign on a disc,
    // and any other letter, such as main's 'i', gets the note's sign on the blue disc.
    Canvas c(32, 32, kClear);
    if (kind == '!')
    {
        for (int y = 2; y <= 29; ++y)
        {
            // Row 2 gives half = 0, the two pixels 15 and 16; row 29 gives 13, columns 3 to 28.
            // The outer pixels of each row are then blackened as the triangle's edge.
            const int half = (y - 2) / 2;
            c.Line(16 - half, y, 15 + half, y, kYellow);
            c.Set(16 - half, y, kBlack);
            c.Set(15 + half, y, kBlack);
        }
        c.Line(2, 29, 29, 29, kBlack);
        c.Fill(14, 10, 17, 21, kBlack);
        c.Fill(14, 24, 17, 27, kBlack);
        return c;
    }
    const Colour fill = kind == 'x' ? kRed : kBlue;
    c.Circle(15.5, 15.5, 15, kBlack, fill, 1.0);
    if (kind == 'x')
    {
        // Each diagonal is drawn as a bundle of parallel lines, shifted by 0 to 2 pixels to either
        // side, which makes the strokes of the cross thick.
        for (int d = 0; d < 3; ++d)
        {
            c.Line(9 + d, 9, 22, 22 - d, kWhite);
            c.Line(9, 9 + d, 22 - d, 22, kWhite);
            c.Line(22 - d, 9, 9, 22 - d, kWhite);
            c.Line(22, 9 + d, 9 + d, 22, kWhite);
        }
    }
    else if (kind == '?')
    {
        c.Art(10, 6,
              {"..WWWWWWWW..", ".WWWWWWWWWW.", "WWWW....WWWW", "WWW......WWW", ".........WWW", "........WWWW",
               "......WWWWW.", ".....WWWW...", ".....WWW....", ".....WWW....", ".....WWW....", "............",
               "............", ".....WWW....", ".....WWW....", ".....WWW...."},
              {{'W', kWhite}});
    }
    else
    {
        c.Fill(14, 7, 17, 10, kWhite);
        c.Fill(14, 13, 17, 25, kWhite);
        c.Fill(12, 13, 14, 14, kWhite);
        c.Fill(12, 24, 19, 25, kWhite);
    }
    return c;
}

Canvas ReportIcon(int size)
{
    // A printed sheet with a table and a bar chart: the report generator.
    Canvas c(size, size, kClear);
    const double k = size / 32.0;
    auto s = [k](double v) { return static_cast<int>(std::lround(v * k)); };
    c.Box(s(5), s(1), s(26), s(30), kWhite);
    for (int row = 0; row < 3; ++row)
        c.Line(s(8), s(5 + 3 * row), s(23), s(5 + 3 * row), kNavy);
    c.Fill(s(8), s(22), s(11), s(27), kBlue);
    c.Fill(s(13), s(17), s(16), s(27), kRed);
    c.Fill(s(18), s(19), s(21), s(27), kGreen);
    c.Line(s(7), s(28), s(24), s(28), kBlack);
    return c;
}

Canvas LauncherIcon(int size)
{
    // The report generator's sheet with a start arrow over its corner: the report launcher.
    Canvas c(size, size, kClear);
    const double k = size / 32.0;
    auto s = [k](double v) { return static_cast<int>(std::lround(v * k)); };
    c.Box(s(2), s(1), s(22), s(27), kWhite);
    for (int row = 0; row < 3; ++row)
        c.Line(s(5), s(5 + 3 * row), s(19), s(5 + 3 * row), kNavy);
    c.Fill(s(5), s(19), s(8), s(24), kBlue);
    c.Fill(s(10), s(15), s(13), s(24), kRed);
    // The arrow: a triangle pointing right, its edge dark.
    const int x0 = s(15);
    const int x1 = s(31);
    const int top = s(14);
    const int bottom = s(31);
    const int middle = (top + bottom) / 2;
    for (int x = x0; x <= x1; ++x)
    {
        // The half height of the arrow in column x, falling evenly to 0 at the tip. At size 32 it
        // is 8 at column 15, 4 at column 23 and 0 at column 31. The maximum with 1 avoids a
        // division by zero if scaling lets both columns fall together.
        const int half = (bottom - top) * (x1 - x) / (2 * std::max(1, x1 - x0));
        c.Line(x, middle - half, x, middle + half, kLime);
        c.Set(x, middle - half, kGreen);
        c.Set(x, middle + half, kGreen);
    }
    // Closes the arrow's left side. It also reaches the bottom row, which the loop can miss
    // because of its rounding: at size 32 the loop ends at row 30 and this line at 31.
    c.Line(x0, top, x0, bottom, kGreen);
    return c;
}

// A page with its lines of text, upright or on its side: the two paper orientations of the
// print dialog.
Canvas PageOrientationIcon(bool landscape)
{
    Canvas c(32, 32, kClear);
    // The sideways page has the upright one's bounds with x and y exchanged: 18 x 28 pixels
    // upright, 28 x 18 on its side.
    const int x0 = landscape ? 2 : 7;
    const int y0 = landscape ? 7 : 2;
    const int x1 = landscape ? 29 : 24;
    const int y1 = landscape ? 24 : 29;
    c.Box(x0, y0, x1, y1, kWhite);
    for (int y = y0 + 4; y < y1 - 2; y += 3)
        c.Line(x0 + 3, y, x1 - 3, y, kNavy);
    return c;
}

Canvas ReportSheetIcon(int size)
{
    // A report page with its header and footer lines.
    Canvas c(size, size, kClear);
    const double k = size / 32.0;
    auto s = [k](double v) { return static_cast<int>(std::lround(v * k)); };
    c.Box(s(4), s(1), s(27), s(30), kWhite);
    // Magenta is an ordinary visible colour here. Icons carry transparency in their alpha and
    // mask, unlike the tree strips.
    c.Line(s(5), s(6), s(26), s(6), kMagenta);
    c.Line(s(5), s(25), s(26), s(25), kMagenta);
    for (int row = 0; row < 4; ++row)
        c.Line(s(8), s(10 + 4 * row), s(23), s(10 + 4 * row), kNavy);
    return c;
}

// ---- cursors (32 x 32, black with a white edge)

Canvas CursorFromArt(const std::vector<const char*>& rows, int x0 = 0, int y0 = 0)
{
    // The art may be smaller than the cursor; x0 and y0 move it into place. The hot spot given in
    // Cursors counts from the canvas corner, so it must include this shift. Letters outside the
    // five listed ones end the run in Art.
    Canvas c(32, 32, kClear);
    c.Art(x0, y0, rows, {{'K', kBlack}, {'W', kWhite}, {'R', kRed}, {'G', kGreen}, {'Y', kYellow}});
    return c;
}

// Gives every black pixel a white edge where it touches transparency, so a cursor shows on
// any background.
Canvas Outlined(const Canvas& in)
{
    // Works on a 32 x 32 canvas and reads the original while writing the copy. Only transparent
    // pixels are changed, and only next to pure black: a red or white shape gets no edge of its
    // own.
    Canvas out = in;
    for (int y = 0; y < 32; ++y)
    {
        for (int x = 0; x < 32; ++x)
        {
            if (in.At(x, y) != kClear)
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
            {
                for (int dx = -1; dx <= 1 && !near; ++dx)
                {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    // The range tests come first because At does not check its arguments; the
                    // short-circuit keeps it from being called outside the canvas. All eight
                    // neighbours count, so corners are edged too.
                    near = nx >= 0 && ny >= 0 && nx < 32 && ny < 32 && in.At(nx, ny) == kBlack;
                }
            }
            if (near)
                out.Set(x, y, kWhite);
        }
    }
    return out;
}

void CrossHair(Canvas& c)
{
    // A dot marks the hot spot in the gap between the arms.
    c.Set(15, 15, kBlack);
    // The arms stop two pixels short of the dot at (15, 15), so the object under the hot spot
    // stays visible. Cursors built on this shape use (15, 15) as their hot spot.
    c.Line(15, 2, 15, 12, kBlack);
    c.Line(15, 18, 15, 28, kBlack);
    c.Line(2, 15, 12, 15, kBlack);
    c.Line(18, 15, 28, 15, kBlack);
}

Canvas ArrowUp()
{
    // The tip is in column 15 of the first row. The shift of one row puts it at (15, 1) and leaves
    // row 0 free for the white edge above it.
    return CursorFromArt({"...............K................", "..............KKK...............",
                          ".............KKKKK..............", "............KKKKKKK.............",
                          "...........KKKKKKKKK............", "..........KKKKKKKKKKK...........",
                          ".........KKKKKKKKKKKKK..........", "..............KKK...............",
                          "..............KKK...............", "..............KKK...............",
                          "..............KKK...............", "..............KKK...............",
                          "..............KKK...............", "..............KKK...............",
                          "..............KKK..............."},
                         0, 1);
}

Canvas ArrowUpRight()
{
    Canvas c(32, 32, kClear);
    // Three neighbouring diagonals make the shaft; the two lines after them widen it by one pixel
    // on each side.
    for (int i = -1; i <= 1; ++i)
        c.Line(7 + i, 24, 21 + i, 10, kBlack);
    c.Line(7, 23, 21, 9, kBlack);
    c.Line(8, 25, 22, 11, kBlack);
    // The head: a right triangle with its right angle at the tip.
    for (int y = 6; y <= 14; ++y)
    {
        for (int x = 16; x <= 24; ++x)
        {
            // Keeps the pixels whose steps to the left of and below the tip (24, 6) add up to at
            // most 8. Row 6 is painted from column 16 to 24, and row 14 in column 24 alone.
            if ((24 - x) + (y - 6) <= 8)
                c.Set(x, y, kBlack);
        }
    }
    return c;
}

// Draws the found-object target. A negative phase gives the plain picture for the still cursor,
// while 0 to 3 add a marker for the frames of the animation. The outline is made last so that it
// surrounds the marker too.
Canvas Target(int phase)
{
    Canvas c(32, 32, kClear);
    c.Circle(15.5, 15.5, 12, kBlack, kClear, 2);
    c.Circle(15.5, 15.5, 6, kRed, kClear, 2);
    c.Fill(15, 15, 16, 16, kRed);
    CrossHair(c);
    if (phase >= 0)
    {
        // A marker that runs round the ring.
        const double angle = phase * 3.14159265 / 2;
        // Each phase is a quarter turn, clockwise on the screen because y grows downwards. The
        // marker's centre is at (28, 16), (16, 28), (4, 16) and (15, 4) for the phases 0 to 3.
        const int mx = static_cast<int>(std::lround(15.5 + 12 * std::cos(angle)));
        const int my = static_cast<int>(std::lround(15.5 + 12 * std::sin(angle)));
        c.Fill(mx - 2, my - 2, mx + 2, my + 2, kYellow);
        c.Frame(mx - 2, my - 2, mx + 2, my + 2, kBlack);
    }
    return Outlined(c);
}

Canvas Magnify(bool plus)
{
    Canvas c(32, 32, kClear);
    c.Circle(12.5, 12.5, 9, kBlack, kWhite, 2);
    c.Fill(8, 12, 17, 13, kBlack);
    if (plus)
        c.Fill(12, 8, 13, 17, kBlack);
    // Lines that fan in from both sides, with the diagonal below them, form the thick handle. It
    // is added after the lens and before the outline.
    for (int i = 0; i < 4; ++i)
        c.Line(18 + i, 20, 27, 29 - i, kBlack);
    c.Line(19, 19, 28, 28, kBlack);
    return Outlined(c);
}

// A finished cursor image with its hot spot in pixels from the top left corner. main uses the name
// as the file name, with ".cur" added.
struct NamedCursor
{
    std::string name;
    Canvas image;
    int hotX;
    int hotY;
};

std::vector<NamedCursor> Cursors()
{
    std::vector<NamedCursor> cursors;
    {
        Canvas c(32, 32, kClear);
        CrossHair(c);
        cursors.push_back({"cross", Outlined(c), 15, 15});
    }
    {
        Canvas c(32, 32, kClear);
        CrossHair(c);
        c.Frame(19, 19, 29, 27, kBlack);
        cursors.push_back({"emptyframe", Outlined(c), 15, 15});
    }
    {
        Canvas c(32, 32, kClear);
        CrossHair(c);
        c.Fill(19, 19, 29, 27, kBlack);
        cursors.push_back({"fullframe", Outlined(c), 15, 15});
    }
    {
        Canvas c(32, 32, kClear);
        c.Circle(15.5, 15.5, 11, kBlack, kClear, 3);
        for (int i = -1; i <= 1; ++i)
            c.Line(8 + i, 23, 23 + i, 8, kBlack);
        cursors.push_back({"disabled", Outlined(c), 15, 15});
    }
    // The find cursors point where the found object lies: the tip is the hot spot.
    const Canvas up = Outlined(ArrowUp());
    const Canvas upRight = Outlined(ArrowUpRight());
    // One upright and one slanted arrow are enough for all eight directions: each further picture
    // is the one before it turned by a quarter. The edge is added before turning and turns with
    // the shape.
    const Canvas right = up.Rotated();
    const Canvas down = right.Rotated();
    const Canvas left = down.Rotated();
    const Canvas downRight = upRight.Rotated();
    const Canvas downLeft = downRight.Rotated();
    const Canvas upLeft = downLeft.Rotated();
    // The hot spots follow the turns by (x, y) to (31 - y, x): (15, 1), (30, 15), (16, 30), (1,
    // 16) for the upright series and (24, 6), (25, 24), (7, 25), (6, 7) for the slanted one. If an
    // arrow's tip is moved, all four numbers of its series have to be worked out again.
    cursors.push_back({"findn", up, 15, 1});
    cursors.push_back({"findne", upRight, 24, 6});
    cursors.push_back({"finde", right, 30, 15});
    cursors.push_back({"findse", downRight, 25, 24});
    cursors.push_back({"finds", down, 16, 30});
    cursors.push_back({"findsw", downLeft, 7, 25});
    cursors.push_back({"findw", left, 1, 16});
    cursors.push_back({"findnw", upLeft, 6, 7});
    cursors.push_back({"found", Target(-1), 15, 15});
    // The fingertip is in columns 4 and 5 of the first art row. With the shift of (8, 4) that
    // makes the hot spot (12, 4).
    cursors.push_back(
        {"hand",
         Outlined(CursorFromArt({"....KK......", "...KWWK.....", "...KWWK.....", "...KWWK.....",
                                 "...KWWKKK...", "...KWWKWWKKK", "...KWWKWWKWWKK", ".KKKWWKWWKWWKWK",
                                 "KWWKWWWWWWWWKWK", "KWWWWWWWWWWWWWK", ".KWWWWWWWWWWWWK", "..KWWWWWWWWWWWK",
                                 "..KWWWWWWWWWWK.", "...KWWWWWWWWWK.", "....KWWWWWWWK..", "....KKKKKKKKK.."},
                                8, 4)),
         12, 4});
    {
        Canvas c(32, 32, kClear);
        for (int i = -1; i <= 1; ++i)
            c.Line(4, 15 + i, 27, 15 + i, kBlack);
        // Both arrow heads at once: the column i steps in from the tip is 2 * i + 1 pixels high,
        // growing from 1 to 11.
        for (int i = 0; i < 6; ++i)
        {
            c.Line(3 + i, 15 - i, 3 + i, 15 + i, kBlack);
            c.Line(28 - i, 15 - i, 28 - i, 15 + i, kBlack);
        }
        cursors.push_back({"lrmove", Outlined(c), 15, 15});
        // The turn moves the centre (15, 15) to (16, 15), hence the different hot spot from the
        // two other move cursors.
        cursors.push_back({"tbmove", Outlined(c).Rotated(), 16, 15});
        // Starts from the shape without its edge, adds the vertical double arrow, and has the
        // outline made once around the whole cross.
        Canvas all = c;
        for (int i = -1; i <= 1; ++i)
            all.Line(15 + i, 4, 15 + i, 27, kBlack);
        for (int i = 0; i < 6; ++i)
        {
            all.Line(15 - i, 3 + i, 15 + i, 3 + i, kBlack);
            all.Line(15 - i, 28 - i, 15 + i, 28 - i, kBlack);
        }
        cursors.push_back({"allmove", Outlined(all), 15, 15});
    }
    cursors.push_back(
        {"book",
         Outlined(CursorFromArt({"KKKKKKKKK.KKKKKKKKK", "KWWWWWWWKKKWWWWWWWK", "KWKKKKKWWKWWKKKKKWK",
                                 "KWWWWWWWWKWWWWWWWWK", "KWKKKKKWWKWWKKKKKWK", "KWWWWWWWWKWWWWWWWWK",
                                 "KWKKKKKWWKWWKKKKKWK", "KWWWWWWWWKWWWWWWWWK", "KWKKKKKWWKWWKKKKKWK",
                                 "KWWWWWWWWKWWWWWWWWK", "KWWWWWWWWKWWWWWWWWK", "KKKKKKKKKKKKKKKKKKK"},
                                6, 10)),
         15, 15});
    {
        Canvas c(32, 32, kClear);
        c.Line(15, 2, 15, 29, kBlack);
        c.Line(16, 2, 16, 29, kBlack);
        // Tick marks on the rows 5, 9, 13, 17, 21 and 25, across the two-pixel axis.
        for (int y = 5; y <= 27; y += 4)
            c.Line(12, y, 19, y, kBlack);
        for (int i = 0; i < 4; ++i)
        {
            c.Line(3 + i, 15 - i, 3 + i, 15 + i, kBlack);
            c.Line(28 - i, 15 - i, 28 - i, 15 + i, kBlack);
        }
        c.Line(3, 15, 10, 15, kBlack);
        c.Line(21, 15, 28, 15, kBlack);
        cursors.push_back({"yaxis", Outlined(c), 15, 15});
    }
    cursors.push_back({"zoomin", Magnify(true), 12, 12});
    cursors.push_back({"zoomout", Magnify(false), 12, 12});
    return cursors;
}
} // namespace

int main(int argc, char** argv)
{
    // A wrong call returns 2; failures while drawing or writing end the program with 1, so a build
    // script can tell them apart.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: korvo_images <output folder>\n");
        return 2;
    }
    // Has to come before the first image, since Write builds each path from it.
    g_folder = argv[1];

    // The tool bar strips, one 16 x 15 picture per button in the order of the bars' buttons.
    ToolBar("standard_bar.bmp",
            {"open",    "save",  "exit",  "print",    "preview",  "run",        "stations",   "events",
             "scripts", "cut",   "copy",  "paste",    "library",  "insertitem", "select",     "order",
             "line",    "elbow", "pages", "tilehorz", "tilevert", "cascade",    "contexthelp"});
    ToolBar("arrange_bar.bmp", {"undo", "fix", "unfix", "alignleft", "alignright", "aligntop", "alignbottom",
                                "alignhcentre", "alignvcentre", "centrehorz", "centrevert", "spacehorz",
                                "spacevert", "samesize", "sameheight", "samewidth"});
    // The script editor's bar.
    ToolBar("script_bar.bmp", {"open", "datasave", "save", "exit", "zoom", "cut", "copy", "paste", "undo"});
    ToolBar("run_bar.bmp", {"dataload", "datasave", "exit", "print", "preview", "run", "trend", "alarm",
                            "zoom", "fit", "fullscreen", "operatortext", "stopblink", "login", "reconnect",
                            "pages", "tilehorz", "tilevert", "cascade"});

    // The report generator's bars: its standard bar, and the one button of a command-line run.
    // Its layout bar has the same commands as the arrange bar and shares its strip.
    ToolBar("rep_standard_bar.bmp",
            {"open",  "save",      "exit",        "print",   "preview", "cut",     "copy",
             "paste", "valueitem", "drawingitem", "select",  "order",   "line",    "elbow",
             "pages", "tilehorz",  "tilevert",    "cascade", "zoomin",  "zoomout", "contexthelp"});
    ToolBar("rep_run_bar.bmp", {"exit"});

    // The library manager's bars: its standard bar and the object bar of the item windows.
    ToolBar("lib_standard_bar.bmp",
            {"open", "save", "exit", "cut", "copy", "paste", "valueitem", "drawingitem", "select", "order",
             "line", "elbow", "pages", "tilehorz", "tilevert", "cascade", "contexthelp"});
    // The same sixteen pictures as in the arrange bar, but with the centring and same-size buttons
    // in another order. The two strips are therefore not interchangeable.
    ToolBar("lib_object_bar.bmp", {"undo", "fix", "unfix", "alignleft", "alignright", "aligntop",
                                   "alignbottom", "alignhcentre", "alignvcentre", "centrevert", "centrehorz",
                                   "spacehorz", "spacevert", "samewidth", "sameheight", "samesize"});

    ConfigTreeImages("config_tree.bmp");
    AssignTreeImages("assign_tree.bmp");
    NetTreeImages("net_tree.bmp");

    // The pattern of the pattern brush: every other pixel, a monochrome 8 x 8 bitmap.
    Canvas pattern(8, 8, kWhite);
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            if ((x + y) % 2 == 0)
                pattern.Set(x, y, kBlack);
        }
    }
    // The palette order makes black index 0 and white index 1, so the rows alternate between the
    // bytes 0x55 and 0xAA, each followed by three bytes of padding.
    Write("pattern.bmp", IndexedBitmap(pattern, {kBlack, kWhite}, 1));

    // Both sizes are drawn separately from the design grid, not shrunk from one picture. They are
    // named variables because IconFile takes pointers, which must stay valid during the call.
    const Canvas main16 = MainIcon(16);
    const Canvas main32 = MainIcon(32);
    Write("korvo.ico", IconFile(1, {&main16, &main32}));
    const Canvas page16 = PageIcon(16);
    const Canvas page32 = PageIcon(32);
    Write("page.ico", IconFile(1, {&page16, &page32}));

    for (const auto& [kind, file] : {std::pair<char, const char*>{'x', "msg_stop.ico"},
                                     {'?', "msg_question.ico"},
                                     {'!', "msg_warning.ico"},
                                     {'i', "msg_info.ico"}})
    {
        const Canvas icon = MessageIcon(kind);
        Write(file, IconFile(1, {&icon}));
    }
    const Canvas portrait = PageOrientationIcon(false);
    Write("print_portrait.ico", IconFile(1, {&portrait}));
    const Canvas landscape = PageOrientationIcon(true);
    Write("print_landscape.ico", IconFile(1, {&landscape}));
    const Canvas report16 = ReportIcon(16);
    const Canvas report32 = ReportIcon(32);
    Write("korvorep.ico", IconFile(1, {&report16, &report32}));
    const Canvas launcher16 = LauncherIcon(16);
    const Canvas launcher32 = LauncherIcon(32);
    Write("kreprun.ico", IconFile(1, {&launcher16, &launcher32}));
    const Canvas sheet16 = ReportSheetIcon(16);
    const Canvas sheet32 = ReportSheetIcon(32);
    Write("report.ico", IconFile(1, {&sheet16, &sheet32}));

    // The hot spot travels with the image from the list into the cursor's directory entry, so a
    // new cursor needs just an entry in Cursors.
    for (const NamedCursor& cursor : Cursors())
        Write(cursor.name + ".cur", IconFile(2, {&cursor.image}, cursor.hotX, cursor.hotY));

    // The program's animated found-object cursor: the target with a marker running round.
    std::vector<Canvas> frames;
    // Four frames close the circle, because Target moves the marker by a quarter turn per phase.
    // Another number of frames needs another angle step there.
    for (int phase = 0; phase < 4; ++phase)
        frames.push_back(Target(phase));
    Write("found.ani", AnimatedCursor(frames, 15, 15, 10));
    return 0;
}
