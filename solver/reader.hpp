#pragma once

#include "solver/ReaderException.hpp"
#include "solver/SetupChecks.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace utils {

/// Check of the JSON data file of a run, before anything in it is used.
///
/// The keys are checked one by one in a fixed order (simulation name, times, CFL number, mesh
/// files, model code and flux scheme, per-cell files, sediment parameters for the model
/// "Brennock", extensions, outputs); the first key that is missing or of the wrong kind is
/// reported and the check fails. Values that cannot describe a run fail as well: `tend` before
/// `t0` (`tend` equal to `t0` sets the run up and ends it at once), a CFL number not above 0 and
/// a negative envelope interval. For the model "Brennock" the sediment parameters must also make
/// sense physically: a mean grain diameter above 0, a relative density above 1 and a porosity in
/// [0, 1), since the bed load and the sediment-layer fluxes divide by d, s - 1 and 1 - p; and
/// every constant the formulas derive from them must be a number they can compute with
/// (SetupChecks::sedimentFault), which a diameter of 5e-324 or 1e200 is not.
///
/// The file is read whole once, by the constructor, so a named pipe or the standard input serves
/// as well as a plain file; the check and the reading of the run (data()) use that one copy.
///
/// A key that no object of the file knows at its place (anything under `extensions` aside) is
/// ignored with a warning on the error stream and in the run log, which names a known key of the
/// same object that is close to it (a likely misspelling).
///
/// A key given twice in one of the objects whose keys are read (the root, `mesh`, `model`,
/// `conditions`, `parameters`, `output`) fails the check before any key is checked, naming the key
/// and the object: the file cannot say which of the two values it means. Other objects, such as
/// those under `extensions`, may repeat a key.
///
/// A file that is not valid JSON stops the run: "Error: the data file <name> is not valid JSON:
/// <detail>" on the error stream and in the run log, exit status -1. Text after the root value
/// and nesting deeper than kMaxNesting arrays and objects make a file invalid; a number too
/// large for a double is named with its key.
class Reader {
public:
  /// Deepest nesting of arrays and objects that a data file may have.
  static constexpr int kMaxNesting = 100;

  /// The data file, opened by the constructor and closed by the destructor.
  std::ifstream inputFile;

  /// Opens `path` and reads it whole; a file that cannot be opened stops the run
  /// (utils::open_input_file).
  explicit Reader(std::string path);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  /// Reads the file as one JSON value and checks its keys. Returns true when every check
  /// passes; otherwise writes the message of the first failure (followed by an empty line) to
  /// the error stream (unless -nodisplay) and to the run log, and returns false.
  /// Called once.
  bool CheckDataFileValidity();

  /// The data file as checked by CheckDataFileValidity (which must have returned true).
  const nlohmann::json& data() const { return root; }

  /// The key of `known` that `key` is likely a misspelling of, or "" when none is close: one
  /// equal to it but for letter case, else the first one at the smallest edit distance (letters
  /// inserted, deleted, replaced or two neighbours swapped, letter case aside) of at most 2 and
  /// below the length of the shorter key, else the first one whose words hold all the words of
  /// the other (at least three letters each), such as "fixed bed level" and "fixed bed level file".
  /// However long `key` is, it costs one pass over it and memory of the size of `known`.
  static std::string closeKey(const std::string& key, const std::vector<std::string>& known);

  /// Returns when `parent` holds `key` with a value of kind T (std::string: a JSON string;
  /// double: a JSON number, integer or not, and nothing else; nlohmann::json::object_t: a JSON
  /// object; nlohmann::json: any value). Throws ReaderException with error code 1 when the key is
  /// missing (also when `parent` is not an object) and with error code 2 when its value is of
  /// another kind: "Error: The key '<key>' in data file <name> must be a number, not the string
  /// "10"." (what was read: the string, quoted and cut as utils::quoted does, the number, true,
  /// false, null, an array or an object).
  template <class T> void validateKey(const nlohmann::json& parent, const std::string& key) const {
    if (!parent.contains(key)) {
      throw ReaderException("Error: The key '" + key +
                                "' is missing from the data file or incorrectly spelled.\n",
                            1, key);
    }
    const nlohmann::json& value = parent.at(key);
    if constexpr (std::is_same_v<T, std::string>) {
      if (!value.is_string()) {
        throw wrongKind(key, "a string", value);
      }
    } else if constexpr (std::is_same_v<T, double>) {
      // true and false are not numbers here, although the library would convert them.
      if (!value.is_number()) {
        throw wrongKind(key, "a number", value);
      }
    } else if constexpr (std::is_same_v<T, nlohmann::json::object_t>) {
      if (!value.is_object()) {
        throw wrongKind(key, "an object", value);
      }
    } else {
      static_assert(std::is_same_v<T, nlohmann::json>, "a kind of value the data file has");
    }
  }

  /// Closes `stream` when it is open.
  void close(std::ifstream& stream);

private:
  std::string fileName; ///< the data file path, for messages
  std::string text;     ///< the whole data file, as read by the constructor
  nlohmann::json root;  ///< the data file's value, once parsed
  /// The first key given twice in one object whose keys the run reads, and where that object is
  /// ("at the top level", "in 'model'", ...); found by parse().
  std::optional<std::pair<std::string, std::string>> repeatedKey;

  /// Parses `text` into `root`; stops the run when it is not valid JSON. Notes the first key given
  /// twice in an object whose keys are read in repeatedKey.
  void parse();
  /// Warns of every key that the objects of the file do not know.
  void warnUnknownKeys() const;
  /// A value of another kind than `expected`: "Error: The key '<key>' in data file <name> must be
  /// <expected>, not <what was read>."
  ReaderException wrongKind(const std::string& key, const std::string& expected,
                            const nlohmann::json& value) const;
  /// A value that cannot be right: "Error: The key '<key>' in data file <name> must be
  /// <expected>, not <value>."
  ReaderException outOfRange(const std::string& key, double value,
                             const std::string& expected) const;
  /// Sediment parameters whose derived constant `fault` the formulas cannot compute with:
  /// "Error: The key '<key>' in data file <name> is <value>, too small for the bed-load formula:
  /// d^3 comes to 0, a number it cannot compute with." (for two keys: "The keys '<a>' (<value>)
  /// and '<b>' (<value>) in data file <name> are too small together for ...").
  ReaderException unusable(const SetupChecks::SedimentFault& fault,
                           const nlohmann::json& parameters) const;
};

} // namespace utils
