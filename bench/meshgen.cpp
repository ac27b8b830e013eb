// meshgen: writes rectangular channel meshes and their run files in the formats the solver
// reads (nodes, cells, interfaces, boundary conditions for the interface builder, initial
// conditions, friction, sediment level and monitored sections).
//
// The rectangle [x0, x0 + lx] x [y0, y0 + ly] is cut into nx by ny grid rectangles, numbered
// row by row from the lower left corner. Each rectangle becomes one quad ("quad") or four
// triangles around a node at its centre ("tri4": bottom, right, top, left). Every cell lists
// its nodes counter-clockwise. Rectangles whose centre lies inside an obstacle box are left
// out, and the edges around the hole become boundary edges.
//
// Interface records follow the interface builder's order: cells in index order, edges in node
// order, each edge written once by the lowest-indexed cell that holds it, with its nodes in
// that cell's node order. The normal of a record thus points from its first cell to its second
// cell and out of the domain on a boundary.
//
// With --clockwise K the node list of every K-th cell is reversed after the interfaces have
// been written, so the interfaces file still describes the counter-clockwise mesh: the input a
// repair tool has to put right.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Printed by --help, which then exits with status 0; the defaults stated here are the Options
// initialisers and the Condition default of code -5.
const char* const kUsage = R"(usage: meshgen --out DIR [options]

Mesh
  --kind tri4|quad        four triangles around a centre node per rectangle, or one quad
                          (default tri4)
  --lx L --ly L           size of the rectangle in m (default 200 x 100)
  --nx N --ny N           number of grid rectangles along x and y (default 100 x 50)
  --x0 X --y0 Y           lower left corner (default 0 0)
  --z0 Z --slope S        node elevation z = Z - S (x - x0) (default 0 0)
  --obstacle X0 Y0 X1 Y1  leave out the rectangles whose centre lies inside this box
                          (repeatable)
  --clockwise K           list the nodes of every K-th cell (cells K-1, 2K-1, ...)
                          clockwise; the interfaces file keeps the counter-clockwise records

Boundary conditions (code and extra token of the interfaces file)
  --bc SIDE=CODE[:EXTRA] ...
                          SIDE is left, right, bottom or top; CODE one of -2 (transmissive),
                          -3:Q (unit discharge, m2/s, along the outward normal), -4:LEVEL,
                          -5 (wall), -33:FILE (hydrograph), -44:FILE (limnigraph).
                          Sides not named are walls.
  --obstacle-bc CODE[:EXTRA]
                          condition on the edges around the obstacles (default -5)
  --bcfile                also write boundaries.txt, the boundary-conditions file of the
                          interface builder
  --no-interfaces         do not write interfaces.txt

Per-cell files (one record per cell, in cell order)
  --level L               initial.txt: free-surface level L, no discharge
  --dam X UP DOWN         initial.txt: level UP for cells whose centre lies left of x = X,
                          DOWN elsewhere, no discharge
  --manning N             friction.txt: Manning coefficient N
  --sediment H            sediment.txt: erodible layer thickness H (m)

Monitored sections
  --section X             the interior edges on the grid line nearest to x = X, positive
                          towards +x (repeatable; written to sections.txt)
  --section-dt DT         measure interval in s (default 1)
  --section-results NAME  results file named in sections.txt (default discharges.txt)

  --quiet                 no summary line
  --help                  this text
)";

/// Stops meshgen with a message on the error stream.
[[noreturn]] void fail(const std::string& message) {
  // Status 2 sets errors apart from the 0 of --help and of a finished run. std::exit runs no
  // destructors, so a TextFile still open loses its unwritten buffer.
  std::cerr << "meshgen: " << message << '\n';
  std::exit(2);
}

// strtod must consume the whole text: '12.5' passes, '12.5m' and '' fail, and '1e400', which
// strtod turns into infinity, fails the isfinite test, as do 'inf' and 'nan'.
double toDouble(const std::string& text, const std::string& what) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (text.empty() || end != begin + text.size() || !std::isfinite(value))
    fail(what + ": '" + text + "' is not a number");
  return value;
}

// from_chars reads base 10 with at most a leading '-', so '+5', ' 5' and '5x' are refused, as is a
// value outside long, which it reports as result_out_of_range.
long toInt(const std::string& text, const std::string& what) {
  long value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
    fail(what + ": '" + text + "' is not an integer");
  return value;
}

/// A boundary condition: the code and, for -3/-4 a number, for -33/-44 a file name.
struct Condition {
  int code = -5;
  std::string extra;
};

// Splits at the first colon: '-4:12.5' gives code -4 and extra '12.5', while '-2' has no colon and
// substr(0, npos) takes all of it. The value of -3 and -4 is only checked, then kept and later
// written exactly as typed.
Condition parseCondition(const std::string& text, const std::string& what) {
  const std::size_t colon = text.find(':');
  Condition c;
  c.code = static_cast<int>(toInt(text.substr(0, colon), what));
  if (colon != std::string::npos)
    c.extra = text.substr(colon + 1);
  switch (c.code) {
  case -2:
  case -5:
    if (!c.extra.empty())
      fail(what + ": code " + std::to_string(c.code) + " takes no value");
    break;
  case -3:
  case -4:
    toDouble(c.extra, what + ": value of code " + std::to_string(c.code));
    break;
  case -33:
  case -44:
    // A blank would split the name into two tokens of the record it is written into.
    if (c.extra.empty() || c.extra.find_first_of(" \t\r\n") != std::string::npos)
      fail(what + ": code " + std::to_string(c.code) +
           " needs a time-series file name without blanks (CODE:FILE)");
    break;
  default:
    fail(what + ": boundary code " + std::to_string(c.code) +
         " is not one of -2, -3, -4, -5, -33, -44");
  }
  return c;
}

// parseOptions keeps a box only when x0 < x1 and y0 < y1; buildMesh counts a rectangle centre on
// its border as inside.
struct Box {
  double x0, y0, x1, y1;
};

struct Options {
  std::string out;
  bool quad = false;
  double lx = 200.0, ly = 100.0, x0 = 0.0, y0 = 0.0, z0 = 0.0, slope = 0.0;
  long nx = 100, ny = 50;
  std::vector<Box> obstacles;
  long clockwise = 0;
  // left, right, bottom, top
  Condition sides[4];
  Condition obstacleBc;
  bool bcFile = false;
  bool interfaces = true;
  // --level and --dam set the same fields, so whichever of them comes last on the command line
  // decides the initial levels.
  bool hasInitial = false;
  bool dam = false;
  double damX = 0.0, levelUp = 0.0, levelDown = 0.0;
  bool hasManning = false;
  double manning = 0.0;
  bool hasSediment = false;
  double sediment = 0.0;
  std::vector<double> sections;
  double sectionDt = 1.0;
  std::string sectionResults = "discharges.txt";
  bool quiet = false;
};

// Options with values read them through next, which advances i so the loop's ++i lands on the
// following option. A repeated option overwrites the earlier value, except --obstacle and
// --section, which collect every occurrence; the checks after the loop see the whole set, so
// option order does not affect them.
Options parseOptions(int argc, char** argv) {
  Options o;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::size_t i = 0;
  auto next = [&](const std::string& option) -> std::string {
    // The value is taken as it stands, even when it begins with '--': '--out --quiet' names a
    // folder '--quiet'.
    if (i + 1 >= args.size())
      fail(option + " needs a value");
    return args[++i];
  };
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (a == "--out") {
      o.out = next(a);
    } else if (a == "--kind") {
      const std::string k = next(a);
      if (k == "quad")
        o.quad = true;
      else if (k == "tri4")
        o.quad = false;
      else
        fail("--kind: '" + k + "' is neither tri4 nor quad");
    } else if (a == "--lx") {
      o.lx = toDouble(next(a), a);
    } else if (a == "--ly") {
      o.ly = toDouble(next(a), a);
    } else if (a == "--nx") {
      o.nx = toInt(next(a), a);
    } else if (a == "--ny") {
      o.ny = toInt(next(a), a);
    } else if (a == "--x0") {
      o.x0 = toDouble(next(a), a);
    } else if (a == "--y0") {
      o.y0 = toDouble(next(a), a);
    } else if (a == "--z0") {
      o.z0 = toDouble(next(a), a);
    } else if (a == "--slope") {
      o.slope = toDouble(next(a), a);
    } else if (a == "--obstacle") {
      Box b{};
      b.x0 = toDouble(next(a), a);
      b.y0 = toDouble(next(a), a);
      b.x1 = toDouble(next(a), a);
      b.y1 = toDouble(next(a), a);
      if (!(b.x0 < b.x1) || !(b.y0 < b.y1))
        fail("--obstacle: expected X0 Y0 X1 Y1 with X0 < X1 and Y0 < Y1");
      o.obstacles.push_back(b);
    } else if (a == "--clockwise") {
      o.clockwise = toInt(next(a), a);
      if (o.clockwise < 1)
        fail("--clockwise: K must be at least 1");
    } else if (a == "--bc") {
      if (i + 1 >= args.size())
        fail("--bc needs at least one SIDE=CODE[:EXTRA]");
      // Takes each following token that does not begin with '--', so '--bc left=-3:0.5 right=-2
      // --quiet' sets two sides and stops before --quiet; a side named twice keeps its last
      // condition.
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
        const std::string condition = args[++i];
        const std::size_t eq = condition.find('=');
        const std::string side = condition.substr(0, eq);
        static const char* const names[4] = {"left", "right", "bottom", "top"};
        // A side's index in names is its index in sides: 'right=-4:2.5' finds 'right' at 1 and
        // hands '-4:2.5' to parseCondition.
        const auto it = std::find(std::begin(names), std::end(names), side);
        if (eq == std::string::npos || it == std::end(names))
          fail("--bc: '" + condition +
               "' is not SIDE=CODE[:EXTRA] with SIDE left, right, bottom or top");
        o.sides[it - std::begin(names)] = parseCondition(condition.substr(eq + 1), "--bc " + side);
      }
    } else if (a == "--obstacle-bc") {
      o.obstacleBc = parseCondition(next(a), a);
    } else if (a == "--bcfile") {
      o.bcFile = true;
    } else if (a == "--no-interfaces") {
      o.interfaces = false;
    } else if (a == "--level") {
      o.hasInitial = true;
      o.dam = false;
      o.levelUp = o.levelDown = toDouble(next(a), a);
    } else if (a == "--dam") {
      o.hasInitial = true;
      o.dam = true;
      o.damX = toDouble(next(a), a);
      o.levelUp = toDouble(next(a), a);
      o.levelDown = toDouble(next(a), a);
    } else if (a == "--manning") {
      o.hasManning = true;
      o.manning = toDouble(next(a), a);
    } else if (a == "--sediment") {
      o.hasSediment = true;
      o.sediment = toDouble(next(a), a);
    } else if (a == "--section") {
      o.sections.push_back(toDouble(next(a), a));
    } else if (a == "--section-dt") {
      o.sectionDt = toDouble(next(a), a);
    } else if (a == "--section-results") {
      o.sectionResults = next(a);
      if (o.sectionResults.empty() ||
          o.sectionResults.find_first_of(" \t\r\n") != std::string::npos)
        fail("--section-results: the name must be one word without blanks");
    } else if (a == "--quiet") {
      o.quiet = true;
    } else {
      fail("unknown option '" + a + "' (see --help)");
    }
  }
  if (o.out.empty())
    fail("--out DIR is required (see --help)");
  if (o.nx < 1 || o.ny < 1)
    fail("--nx and --ny must be at least 1");
  if (!(o.lx > 0.0) || !(o.ly > 0.0))
    fail("--lx and --ly must be positive");
  // Node indices are written as 32-bit integers.
  const double nodes = double(o.nx + 1) * double(o.ny + 1) + double(o.nx) * double(o.ny);
  if (nodes > 2.0e9)
    fail("the mesh is too large: more than 2e9 nodes");
  return o;
}

/// Buffered text output: numbers are formatted with to_chars into one growing buffer that is
/// handed to the file in large blocks.
class TextFile {
public:
  explicit TextFile(const std::filesystem::path& path) : name_(path.string()) {
    file_ = std::fopen(name_.c_str(), "wb");
    if (file_ == nullptr)
      fail("cannot create " + name_);
    // The extra 256 bytes hold the item appended to a buffer just under kBlock, so appending a
    // number never makes it reallocate.
    buffer_.reserve(kBlock + 256);
  }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile() { close(); }

  TextFile& operator<<(std::string_view s) {
    buffer_.append(s);
    return spill();
  }
  TextFile& operator<<(char c) {
    buffer_.push_back(c);
    return spill();
  }
  TextFile& operator<<(long v) {
    char tmp[24];
    // 24 characters hold any 64-bit long: at most 19 digits and a sign.
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    buffer_.append(tmp, r.ptr);
    return spill();
  }
  TextFile& operator<<(int v) { return *this << static_cast<long>(v); }
  /// Ten significant digits, trailing zeros dropped: 0.5, 12.25, 1e-06.
  TextFile& operator<<(double v) {
    char tmp[32];
    // v == 0.0 is true for negative zero too, which is replaced by 0.0 so '-0' is never written.
    // Ten significant digits in general format turn 0.1 * 3 (0.30000000000000004) into '0.3' and
    // 2e-6 into '2e-06'.
    const auto r =
        std::to_chars(tmp, tmp + sizeof tmp, v == 0.0 ? 0.0 : v, std::chars_format::general, 10);
    buffer_.append(tmp, r.ptr);
    return spill();
  }

  // file_ is reset to null, so the destructor after an explicit close does nothing. fclose can
  // report a failed write of data the C stream still held, so its result is checked too.
  void close() {
    if (file_ == nullptr)
      return;
    write();
    if (std::fclose(file_) != 0)
      fail("cannot write " + name_);
    file_ = nullptr;
  }

private:
  static constexpr std::size_t kBlock = 1 << 20;

  TextFile& spill() {
    if (buffer_.size() >= kBlock)
      write();
    return *this;
  }
  void write() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
      fail("cannot write " + name_);
    buffer_.clear();
  }

  std::string name_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
};

/// The generated mesh, with node indices of the full grid (grid nodes first, row by row, then
/// the centre nodes of the tri4 rectangles in rectangle order).
struct Mesh {
  long nx = 0, ny = 0;
  int stride = 3; // nodes per cell
  std::vector<double> x, y, z;
  std::vector<int> cellNodes; // stride entries per cell
  long cellCount() const { return static_cast<long>(cellNodes.size()) / stride; }
  long gridNodeCount() const { return (nx + 1) * (ny + 1); }
  // Centre nodes are those at or above gridNodeCount; column and row hold only for grid nodes:
  // with nx = 4, node 7 is column 2, row 1.
  bool isGridNode(int n) const { return n < gridNodeCount(); }
  long column(int n) const { return n % (nx + 1); }
  long row(int n) const { return n / (nx + 1); }
};

// Every coordinate comes from its index rather than from adding a step, so rounding does not build
// up along a row. Centre nodes are made for every rectangle, removed ones too; writeCase drops
// those no cell uses.
Mesh buildMesh(const Options& o) {
  Mesh m;
  m.nx = o.nx;
  m.ny = o.ny;
  m.stride = o.quad ? 4 : 3;
  const long gridNodes = m.gridNodeCount();
  const long totalNodes = gridNodes + (o.quad ? 0 : o.nx * o.ny);
  m.x.resize(totalNodes);
  m.y.resize(totalNodes);
  m.z.resize(totalNodes);
  auto elevation = [&](double px) { return o.z0 - o.slope * (px - o.x0); };
  for (long j = 0; j <= o.ny; ++j)
    for (long i = 0; i <= o.nx; ++i) {
      const long n = j * (o.nx + 1) + i;
      m.x[n] = o.x0 + (o.lx * double(i)) / double(o.nx);
      m.y[n] = o.y0 + (o.ly * double(j)) / double(o.ny);
      m.z[n] = elevation(m.x[n]);
    }
  if (!o.quad)
    for (long j = 0; j < o.ny; ++j)
      for (long i = 0; i < o.nx; ++i) {
        const long n = gridNodes + j * o.nx + i;
        m.x[n] = o.x0 + (o.lx * (double(i) + 0.5)) / double(o.nx);
        m.y[n] = o.y0 + (o.ly * (double(j) + 0.5)) / double(o.ny);
        m.z[n] = elevation(m.x[n]);
      }

  m.cellNodes.reserve(static_cast<std::size_t>(o.nx * o.ny * (o.quad ? 4 : 12)));
  for (long j = 0; j < o.ny; ++j)
    for (long i = 0; i < o.nx; ++i) {
      const double cx = o.x0 + (o.lx * (double(i) + 0.5)) / double(o.nx);
      const double cy = o.y0 + (o.ly * (double(j) + 0.5)) / double(o.ny);
      const bool removed = std::any_of(o.obstacles.begin(), o.obstacles.end(), [&](const Box& b) {
        return cx >= b.x0 && cx <= b.x1 && cy >= b.y0 && cy <= b.y1;
      });
      if (removed)
        continue;
      // Rectangle (1, 0) with nx = 2 has n00 = 1, n10 = 2, n01 = 4 and n11 = 5.
      const int n00 = static_cast<int>(j * (o.nx + 1) + i);
      const int n10 = n00 + 1;
      const int n01 = static_cast<int>(n00 + o.nx + 1);
      const int n11 = n01 + 1;
      if (o.quad) {
        m.cellNodes.insert(m.cellNodes.end(), {n00, n10, n11, n01});
      } else {
        const int c = static_cast<int>(gridNodes + j * o.nx + i);
        // Bottom, right, top, left, each ending at the centre; with c = 7 in the example above: (1
        // 2 7), (2 5 7), (5 4 7), (4 1 7).
        m.cellNodes.insert(m.cellNodes.end(), {n00, n10, c, n10, n11, c, n11, n01, c, n01, n00, c});
      }
    }
  if (m.cellCount() == 0)
    fail("the obstacles leave no cell");
  return m;
}

/// For every cell edge (cell c, position k from node k to node k+1), the cell on the other
/// side, or -1 on a boundary.
std::vector<int> findNeighbours(const Mesh& m) {
  struct Edge {
    std::uint64_t key;
    int slot;
  };
  const std::size_t slots = m.cellNodes.size();
  std::vector<Edge> edges(slots);
  for (std::size_t s = 0; s < slots; ++s) {
    const std::size_t first = s - s % m.stride;
    const auto a = static_cast<std::uint64_t>(m.cellNodes[s]);
    const auto b = static_cast<std::uint64_t>(
        m.cellNodes[s % m.stride + 1 == static_cast<std::size_t>(m.stride) ? first : s + 1]);
    edges[s] = {std::min(a, b) << 32 | std::max(a, b), static_cast<int>(s)};
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) {
    return p.key < q.key || (p.key == q.key && p.slot < q.slot);
  });
  std::vector<int> neighbour(slots, -1);
  for (std::size_t e = 0; e < slots;) {
    std::size_t f = e + 1;
    while (f < slots && edges[f].key == edges[e].key)
      ++f;
    if (f - e > 2)
      fail("internal error: an edge shared by more than two cells");
    // A group of one is a boundary edge and keeps -1; for a pair, slot / stride gives each side's
    // cell.
    if (f - e == 2) {
      neighbour[edges[e].slot] = edges[e + 1].slot / m.stride;
      neighbour[edges[e + 1].slot] = edges[e].slot / m.stride;
    }
    e = f;
  }
  return neighbour;
}

struct Summary {
  long nodes = 0, cells = 0, reversed = 0, interfaces = 0, boundary = 0;
  std::vector<std::pair<double, long>> sectionLines; // x of the grid line, edge count
};

// Writes nodes.txt, interfaces.txt, boundaries.txt and sections.txt from the counter-clockwise
// mesh, then reverses the chosen cells in m itself before cells.txt and the per-cell files, so the
// caller's mesh keeps them reversed. Missing parent folders of the output folder are created.
Summary writeCase(const Options& o, Mesh& m) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(o.out, ec);
  if (ec)
    fail("cannot create the folder " + o.out + ": " + ec.message());
  const fs::path dir(o.out);
  Summary sum;

  // Nodes that no cell uses (inside obstacles) are dropped; the others keep their order.
  std::vector<int> newIndex(m.x.size(), -1);
  // Each used node is marked 0, then the second loop replaces the marks by ranks; the centre node
  // of a removed tri4 rectangle stays -1, so the nodes after it each move down one more place.
  for (int n : m.cellNodes)
    newIndex[n] = 0;
  int used = 0;
  for (int& v : newIndex)
    if (v == 0)
      v = used++;
  sum.nodes = used;
  {
    TextFile f(dir / "nodes.txt");
    f << static_cast<long>(used) << '\n';
    for (std::size_t n = 0; n < m.x.size(); ++n)
      if (newIndex[n] >= 0)
        f << m.x[n] << ' ' << m.y[n] << ' ' << m.z[n] << '\n';
  }

  const long cells = m.cellCount();
  sum.cells = cells;
  const std::vector<int> neighbour = findNeighbours(m);

  // Boundary side of an edge between two grid nodes.
  auto conditionOf = [&](int a, int b) -> const Condition& {
    // Both nodes on column 0 give the left side, on column nx the right, on row 0 the bottom, on
    // row ny the top, matching the order of sides; any other boundary edge, such as one beside a
    // removed rectangle, gets the obstacle condition.
    if (m.isGridNode(a) && m.isGridNode(b)) {
      if (m.column(a) == 0 && m.column(b) == 0)
        return o.sides[0];
      if (m.column(a) == m.nx && m.column(b) == m.nx)
        return o.sides[1];
      if (m.row(a) == 0 && m.row(b) == 0)
        return o.sides[2];
      if (m.row(a) == m.ny && m.row(b) == m.ny)
        return o.sides[3];
    }
    return o.obstacleBc;
  };

  // Grid column of each requested section line.
  std::vector<long> sectionColumns;
  for (double sx : o.sections) {
    // Nearest grid line: lx = 200 and nx = 100 give spacing 2, so X = 51 yields 25.5, which lround
    // takes away from zero to column 26, x = 52. Columns 0 and nx are the outer boundary, which
    // has no interior edges.
    const long col = std::lround((sx - o.x0) / (o.lx / double(o.nx)));
    if (col < 1 || col > o.nx - 1)
      fail("--section " + std::to_string(sx) + ": no interior grid line near this x");
    sectionColumns.push_back(col);
  }
  std::vector<std::vector<long>> sectionEdges(sectionColumns.size());

  {
    std::unique_ptr<TextFile> interfaces;
    std::unique_ptr<TextFile> boundaries;
    if (o.interfaces)
      interfaces = std::make_unique<TextFile>(dir / "interfaces.txt");
    if (o.bcFile)
      boundaries = std::make_unique<TextFile>(dir / "boundaries.txt");
    // Counts first: one record per interior edge pair and per boundary edge.
    long interiorCount = 0, boundaryCount = 0;
    for (std::size_t s = 0; s < neighbour.size(); ++s) {
      if (neighbour[s] < 0)
        ++boundaryCount;
      else if (neighbour[s] > static_cast<long>(s / m.stride))
        ++interiorCount;
    }
    sum.interfaces = interiorCount + boundaryCount;
    sum.boundary = boundaryCount;
    if (interfaces)
      *interfaces << sum.interfaces << '\n';
    if (boundaries)
      *boundaries << boundaryCount << '\n';

    // Record number in interfaces.txt after its count line, from 0; it advances even with
    // --no-interfaces, so sections.txt keeps the numbering the file would have.
    long record = 0;
    for (long c = 0; c < cells; ++c)
      for (int k = 0; k < m.stride; ++k) {
        const std::size_t s = static_cast<std::size_t>(c * m.stride + k);
        const int other = neighbour[s];
        if (other >= 0 && other < c)
          continue; // written by the lower-indexed cell
        const int a = m.cellNodes[s];
        const int b = m.cellNodes[k + 1 == m.stride ? c * m.stride : s + 1];
        if (other < 0) {
          const Condition& bc = conditionOf(a, b);
          if (interfaces) {
            *interfaces << c << '\t' << bc.code << '\t' << newIndex[a] << '\t' << newIndex[b]
                        << '\t' << bc.code;
            if (!bc.extra.empty())
              *interfaces << '\t' << std::string_view(bc.extra);
            *interfaces << '\n';
          }
          if (boundaries) {
            *boundaries << newIndex[a] << ' ' << newIndex[b] << ' ' << bc.code;
            if (!bc.extra.empty())
              *boundaries << ' ' << std::string_view(bc.extra);
            *boundaries << '\n';
          }
        } else {
          if (interfaces)
            *interfaces << c << '\t' << other << '\t' << newIndex[a] << '\t' << newIndex[b] << '\t'
                        << -1 << '\n';
          // Only edges on a vertical grid line count, so no tri4 edge to a centre node enters a
          // section. Such an edge is written by the rectangle on its left, the lower index in its
          // row, which walks it upward, so its normal points towards +x.
          if (m.isGridNode(a) && m.isGridNode(b) && m.column(a) == m.column(b))
            for (std::size_t q = 0; q < sectionColumns.size(); ++q)
              if (m.column(a) == sectionColumns[q])
                sectionEdges[q].push_back(record);
        }
        ++record;
      }
  }

  if (!o.sections.empty()) {
    TextFile f(dir / "sections.txt");
    // Section count, interval, results name, then per section a line with its edge count and
    // record numbers.
    f << static_cast<long>(sectionEdges.size()) << '\n'
      << o.sectionDt << '\n'
      << std::string_view(o.sectionResults) << '\n';
    for (std::size_t q = 0; q < sectionEdges.size(); ++q) {
      f << static_cast<long>(sectionEdges[q].size());
      for (long e : sectionEdges[q])
        f << ' ' << e;
      f << '\n';
      sum.sectionLines.emplace_back(o.x0 + (o.lx * double(sectionColumns[q])) / double(o.nx),
                                    static_cast<long>(sectionEdges[q].size()));
    }
  }

  // Reversed cells are written only now, after the interfaces of the counter-clockwise mesh.
  if (o.clockwise > 0)
    for (long c = o.clockwise - 1; c < cells; c += o.clockwise) {
      std::reverse(m.cellNodes.begin() + c * m.stride, m.cellNodes.begin() + (c + 1) * m.stride);
      ++sum.reversed;
    }
  {
    TextFile f(dir / "cells.txt");
    f << cells << '\n';
    for (long c = 0; c < cells; ++c) {
      f << m.stride;
      for (int k = 0; k < m.stride; ++k)
        f << ' ' << newIndex[m.cellNodes[c * m.stride + k]];
      f << '\n';
    }
  }

  // One line per cell with no count line; each call's file is closed when f goes out of scope.
  auto forEachCell = [&](const char* name, auto&& writeRecord) {
    TextFile f(dir / name);
    for (long c = 0; c < cells; ++c)
      writeRecord(f, c);
  };
  if (o.hasInitial)
    forEachCell("initial.txt", [&](TextFile& f, long c) {
      // The centroid x is the mean of the nodes' x, so with spacing 2 the bottom triangle of
      // rectangle i = 0 gets (0 + 2 + 1) / 3 = 1 and the right one (2 + 2 + 1) / 3 = 5/3:
      // triangles of one rectangle can fall on either side of X. Reversed cells give the same
      // mean.
      double cx = 0.0;
      for (int k = 0; k < m.stride; ++k)
        cx += m.x[m.cellNodes[c * m.stride + k]];
      cx /= m.stride;
      // A centroid exactly at X takes the downstream level; the two zeros are the discharge.
      f << (o.dam && cx >= o.damX ? o.levelDown : o.levelUp) << " 0 0\n";
    });
  if (o.hasManning)
    forEachCell("friction.txt", [&](TextFile& f, long) { f << o.manning << '\n'; });
  if (o.hasSediment)
    forEachCell("sediment.txt", [&](TextFile& f, long) { f << o.sediment << '\n'; });
  return sum;
}

} // namespace

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  const Options o = parseOptions(argc, argv);
  Mesh m = buildMesh(o);
  const Summary s = writeCase(o, m);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!o.quiet) {
    std::cout << "meshgen: " << s.nodes << " nodes, " << s.cells << " cells";
    if (o.clockwise > 0)
      std::cout << " (" << s.reversed << " listed clockwise)";
    std::cout << ", " << s.interfaces << " interfaces (" << s.boundary << " on the boundary)";
    std::cout << " in " << o.out << ", " << seconds << " s\n";
    for (const auto& [x, n] : s.sectionLines)
      std::cout << "meshgen: section at x = " << x << ": " << n << " interfaces\n";
  }
  return 0;
}
