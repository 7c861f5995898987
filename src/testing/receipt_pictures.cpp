/*
 * Draws receipt pictures by chaining ImageMagick and qrencode runs over files in a scratch folder,
 * then returns the last file's bytes. A receipt grows from text blocks to a page, gains an
 * optional QR code and is finished as a clean PNG or a photo-like JPEG. The same tool also turns a
 * picture into plain grey pixels and draws a landscape that holds no receipt.
 */
#include "testing/receipt_pictures.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "common/utf8_path.h"
#include "testing/host_program.h"
#include "testing/scratch_folder.h"

namespace avans::testing {
namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Runs a tool with its arguments, without a shell, so the receipt text needs no quoting.
void run_tool(const std::vector<std::string>& args) {
  // The tool's standard error stays apart from its output, so its complaint shows in the test's
  // log beside this exception.
  if (run_host_program(args, HostStderr::kSeparate).status != 0) {
    throw std::runtime_error(args[0] + " failed (is it installed? scripts/install-deps.sh)");
  }
}

// ImageMagick reads "%" in a label as the start of an escape; "%%" prints it.
std::string label_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

}  // namespace

std::string make_receipt_picture(const ReceiptPicture& picture) {
  ScratchFolder folder("picture");
  // ImageMagick 6 refuses a label of more than some 20 lines, so the text is printed in
  // blocks of ten lines and the blocks are stacked, left-aligned.
  const std::string lines = path_to_utf8(folder / "lines.png");
  // Collects one convert command while the blocks are printed: each block adds its file name, and
  // the options that append them follow at the end.
  std::vector<std::string> stack = {"convert", "-background", "white"};
  std::string block;
  int in_block = 0, blocks = 0;
  auto print_block = [&] {
    const std::string name = path_to_utf8(folder / ("block" + std::to_string(blocks++) + ".png"));
    run_tool({"convert", "-background", "white", "-fill", "black", "-font", kFont, "-pointsize",
              "36", "label:" + label_text(block), name});
    stack.push_back(name);
    block.clear();
    in_block = 0;
  };
  // The <= lets an empty text still yield one empty line, and a final newline an empty last one.
  // At the last line, end is the text's size and start becomes one more, which ends the loop.
  for (std::size_t start = 0; start <= picture.text.size();) {
    std::size_t end = picture.text.find('\n', start);
    if (end == std::string::npos) end = picture.text.size();
    block += (in_block ? "\n" : "") + picture.text.substr(start, end - start);
    if (++in_block == 10) print_block();
    start = end + 1;
  }
  // Prints the remainder: 23 lines make blocks of 10, 10 and 3.
  if (in_block > 0) print_block();
  stack.insert(stack.end(),
               {"-gravity", "west", "-append", "-bordercolor", "white", "-border", "60", lines});
  run_tool(stack);
  std::string page = lines;
  if (!picture.qr_text.empty()) {
    const std::string qr = path_to_utf8(folder / "qr.png");
    run_tool({"qrencode", "-o", qr, "-s", "8", "-m", "4", picture.qr_text});
    page = path_to_utf8(folder / "page.png");
    run_tool({"convert", lines, qr, "-background", "white", "-gravity", "center", "-append", page});
  }
  std::vector<std::string> finish = {"convert", page};
  // ImageMagick applies these in order: the white border widens the paper before the rotation
  // bares gray40 corners, and the noise follows the blur so that it stays sharp.
  if (picture.photo) {
    // A receipt lying on a darker table, the camera not quite square to it; the seed keeps
    // the noise the same from run to run.
    for (const char* a :
         {"-bordercolor", "white", "-border", "30", "-background", "gray40", "-rotate", "3",
          "-blur", "0x1.2", "-seed", "7", "-attenuate", "0.3", "+noise", "Gaussian"}) {
      finish.push_back(a);
    }
  }
  // Fits the picture into a square and keeps its proportions, so 1000 x 3000 with a long side of
  // 2048 becomes 683 x 2048. Smaller pictures are enlarged, and 0 keeps the size.
  if (picture.long_side > 0) {
    const std::string side = std::to_string(picture.long_side);
    finish.insert(finish.end(), {"-resize", side + "x" + side});
  }
  const std::string out = path_to_utf8(folder / (picture.photo ? "out.jpg" : "out.png"));
  if (picture.photo) finish.insert(finish.end(), {"-quality", "85"});
  finish.push_back(out);
  run_tool(finish);
  return read_file(out);
}

GreyPixels decode_to_grey(const std::string& picture_bytes) {
  ScratchFolder folder("grey");
  write_file(folder / "in", picture_bytes);
  run_tool({"convert", path_to_utf8(folder / "in"), "-colorspace", "gray", "-depth", "8",
            path_to_utf8(folder / "out.pgm")});
  const std::string pgm = read_file(folder / "out.pgm");
  // "P5\n<width> <height>\n255\n" and the pixels.
  GreyPixels grey;
  int max_value = 0, header = 0;
  // %n stores how many characters were read and is not counted in the result, so success is 3. For
  // "P5", "640 480" and "255" on their lines, header is 14.
  if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &grey.width, &grey.height, &max_value, &header) !=
          3 ||
      max_value != 255) {
    throw std::runtime_error("convert wrote no 8-bit PGM");
  }
  // Skips exactly the one whitespace byte after the maximum value; the next byte is already a
  // pixel, even if it looks like a space.
  grey.bytes = pgm.substr(static_cast<std::size_t>(header) + 1);
  if (grey.bytes.size() != static_cast<std::size_t>(grey.width) * grey.height) {
    throw std::runtime_error("PGM of the wrong size");
  }
  return grey;
}

// The fixed seed keeps the noise the same between runs. The circle is given by its centre and a
// point on its edge, here a radius of 80.
std::string make_picture_without_receipt() {
  ScratchFolder folder("landscape");
  const std::string out = path_to_utf8(folder / "landscape.jpg");
  run_tool({"convert",    "-size",
            "1600x1200",  "gradient:skyblue-white",
            "-fill",      "forestgreen",
            "-draw",      "polygon 0,800 500,550 900,760 1300,500 1600,700 1600,1200 0,1200",
            "-fill",      "gold",
            "-draw",      "circle 1250,250 1250,330",
            "-blur",      "0x2",
            "-seed",      "3",
            "-attenuate", "0.4",
            "+noise",     "Gaussian",
            "-quality",   "85",
            out});
  return read_file(out);
}

// The text has exactly ten lines, so it prints as one full block and leaves no remainder.
std::string small_receipt_photo(const std::string& qr_text) {
  ReceiptPicture picture;
  picture.text =
      "ООО \"Ромашка\"\n"
      "ИНН 7707083893\n"
      "КАССОВЫЙ ЧЕК\n"
      "Хлеб белый\n"
      "  2 x 45.00 = 90.00\n"
      "Молоко\n"
      "  1 x 89.90 = 89.90\n"
      "ИТОГ =179.90\n"
      "05.03.2024 14:30\n"
      "ФД: 12345";
  picture.qr_text = qr_text;
  picture.photo = true;
  picture.long_side = 2048;
  return make_receipt_picture(picture);
}

}  // namespace avans::testing
