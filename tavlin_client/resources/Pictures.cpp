/*
 * Draws the program's cursors and its two status icons in memory, so no image files are needed.
 * RegisterPictures passes each mask to Draw, which turns 16 by 16 characters into a 32 by 32
 * picture, and gives the result to the ui library under a fixed id. Masks hold shapes only; the
 * colours are chosen at registration, which lets one face serve for both icons. Hot spots are
 * written in mask cells and scaled together with the picture.
 */
#include <array>
#include <string_view>

#include "platform/ui/Pictures.h"
#include "tavlin_client/resources/ProgramResources.h"

// The program's icons and cursors, drawn from character masks at twice their size:
// '#' outline, '.' fill, ' ' transparent.
namespace tavlin::resources {
namespace {

using Mask = std::array<std::string_view, 16>;

// Ties a mask to the id it is registered under. The hot spot is the cell that marks the pointer's
// exact position, so it has to move whenever the drawing is shifted within its mask.
struct CursorArt {
    uint32_t id;
    win::POINT hotSpot;  // in mask cells
    Mask mask;
};

constexpr Mask kArrow = {"#               ", "##              ", "#.#             ", "#..#            ",
                         "#...#           ", "#....#          ", "#.....#         ", "#......#        ",
                         "#.......#       ", "#........#      ", "#.....#####     ", "#..#..#         ",
                         "#.# #..#        ", "##  #..#        ", "#    #..#       ", "     ####       "};
// The plain arrow with a plus sign at the lower right. The arrow itself is unchanged and keeps the
// hot spot {0, 0}, so the pointer does not appear to jump when one replaces the other.
constexpr Mask kArrowPlus = {"#               ", "##              ", "#.#             ", "#..#            ",
                             "#...#           ", "#....#          ", "#.....#         ", "#......#        ",
                             "#.......#       ", "#........# ###  ", "#.....######.#  ", "#..#..#  ###.###",
                             "#.# #..# #.....#", "##  #..# ###.###", "#    #..#  #.#  ", "     ####  ###  "};
constexpr Mask kNoDrop = {"     ######     ", "   ##......##   ", "  #..........#  ", " #....####...#  ",
                          " #...#   ##...# ", "#...#   ##.#..# ", "#..#   ##.# #..#", "#..#  ##.#  #..#",
                          "#..# ##.#   #..#", "#..###.#   #..# ", " #...#    #...# ", " #...####....#  ",
                          "  #..........#  ", "   ##......##   ", "     ######     ", "                "};
// The arms stop short of the centre: the hot spot {7, 7} and the cells around it are blank, which
// keeps the spot being aimed at visible.
constexpr Mask kCross = {"       #        ", "       #        ", "       #        ", "       #        ",
                         "       #        ", "       #        ", "                ", "######   ###### ",
                         "                ", "       #        ", "       #        ", "       #        ",
                         "       #        ", "       #        ", "       #        ", "                "};
constexpr Mask kHand = {"     ##         ", "    #..#        ", "    #..#        ", "    #..#        ",
                        "    #..###      ", "    #..#..###   ", "    #..#..#..## ", " ## #..#..#..#.#",
                        "#..##........#.#", "#...#..........#", " #.............#", "  #............#",
                        "  #...........# ", "   #..........# ", "    #........#  ", "    ##########  "};
constexpr Mask kOpenHand = {"      ##        ", "  ## #..###     ", " #..##..#..#    ", " #..##..#..# ## ",
                            "  #..#..#..##..#", "  #..#..#..#..# ", "## #.......#..# ", "#..##..........#",
                            "#...#.........# ", " #............# ", "  #...........# ", "  #..........#  ",
                            "   #.........#  ", "    #.......#   ", "    #.......#   ", "    #########   "};
constexpr Mask kNeedle = {"              ##", "             #.#", "            #..#", "           #..# ",
                          "          #..#  ", "         #..#   ", "      ##..#     ", "     #...#      ",
                          "    #...#       ", "   #.###        ", "  #.#           ", " #.#            ",
                          "#.#             ", "##              ", "#               ", "                "};
constexpr Mask kBurst = {"       #        ", "   #   #   #    ", "    #  #  #     ", "     #.#.#      ",
                         "  #   #.#   #   ", "   ###...###    ", "#######.####### ", "   ###...###    ",
                         "  #   #.#   #   ", "     #.#.#      ", "    #  #  #     ", "   #   #   #    ",
                         "       #        ", "                ", "                ", "                "};

// Hot spots follow the drawings: kHand points with the fingertip at {5, 0}, and kBurst is only 13
// rows high, so its centre is in row 6, not 7.
constexpr CursorArt kCursors[] = {
    {198, {0, 0}, kArrow},    {203, {7, 7}, kOpenHand}, {240, {0, 0}, kArrowPlus}, {241, {7, 7}, kNoDrop},
    {270, {7, 7}, kCross},    {351, {0, 15}, kNeedle},  {352, {7, 6}, kBurst},     {1058, {5, 0}, kHand},
};

// Eyes and mouth are made of '#', so they take the outline colour of whichever icon is drawn.
constexpr Mask kFace = {"     ######     ", "   ##......##   ", "  #..........#  ", " #............# ",
                        " #...##..##...# ", "#....##..##....#", "#..............#", "#..............#",
                        "#..#........#..#", "#...#......#...#", " #...######...# ", " #............# ",
                        "  #..........#  ", "   ##......##   ", "     ######     ", "                "};

// Enlarges a mask by repeating each cell as a 2 by 2 block; a hot spot of {7, 6} becomes {14, 12}.
// Fill comes before outline in the parameters, and as both are plain integers, a swapped call
// still compiles.
ui::Picture Draw(const Mask& mask, uint32_t fill, uint32_t outline, win::POINT hotSpot) {
    constexpr int32_t kScale = 2;
    ui::Picture picture;
    const int32_t side = 16 * kScale;
    picture.size = {side, side};
    // Starts with every pixel at 0, which is fully transparent; the loop skips blank cells and
    // relies on this.
    picture.pixels.assign(static_cast<size_t>(side) * side, 0);
    picture.hotSpot = {hotSpot.x * kScale, hotSpot.y * kScale};
    for (int32_t y = 0; y < side; ++y) {
        // Integer division maps two picture rows to one mask row: 0 and 1 read row 0, 30 and 31
        // read row 15.
        const std::string_view row = mask[static_cast<size_t>(y / kScale)];
        for (int32_t x = 0; x < side; ++x) {
            const size_t cell = static_cast<size_t>(x / kScale);
            // A row shorter than 16 characters counts as blank to its right, and a row left out of
            // a mask is an empty view and stays transparent. Characters beyond the 16th are not
            // read.
            const char c = cell < row.size() ? row[cell] : ' ';
            // Pixels are stored row by row: x 3 in row 1 is index 1 * 32 + 3 = 35. Any character
            // other than '#' and a blank is painted as fill, so a typing slip shows up as a filled
            // cell.
            if (c != ' ') picture.pixels[static_cast<size_t>(y * side + x)] = c == '#' ? outline : fill;
        }
    }
    return picture;
}

}  // namespace

void RegisterPictures() {
    // The top byte of a colour is its opacity. It must be FF here, or the drawn cells would be
    // see-through like the background.
    constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;
    for (const CursorArt& art : kCursors) ui::AddProgramCursor(art.id, Draw(art.mask, kWhite, kBlack, art.hotSpot));
    // Both icons use the same mask and differ in colour alone; the empty braces give them the hot
    // spot {0, 0}.
    ui::AddProgramIcon(128, Draw(kFace, 0xFFFFC040, 0xFF604000, {}));  // signed in: a warm face
    ui::AddProgramIcon(129, Draw(kFace, 0xFFC0C0C0, 0xFF404040, {}));  // signed out: grey
}

}  // namespace tavlin::resources
