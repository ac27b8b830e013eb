#pragma once

#include "solver/ReaderException.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

namespace utils {

/// Check of the JSON data file of a run, before anything in it is used.
///
/// The keys are checked one by one in a fixed order (simulation name, times, CFL number, mesh
/// files, model code and flux scheme, per-cell files, sediment parameters for the model
/// "Brennock", extensions, outputs); the first key that is missing or of the wrong kind is
/// reported and the check fails. For the model "Brennock" the sediment parameters must also make
/// sense physically: a mean grain diameter above 0, a relative density above 1 and a porosity in
/// [0, 1), since the bed load and the sediment-layer fluxes divide by d, s - 1 and 1 - p.
///
/// A file that is not valid JSON stops the run: "Error: the data file <name> is not valid JSON:
/// <detail>" on the error stream and in the run log, exit status -1.
class Reader {
public:
  /// The data file, opened by the constructor and closed by the destructor.
  std::ifstream inputFile;

  /// Opens `path`; a file that cannot be opened stops the run (utils::open_input_file).
  explicit Reader(std::string path);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  /// Reads the file as one JSON value and checks its keys. Returns true when every check
  /// passes; otherwise writes the message of the first failure (followed by an empty line) to
  /// the error stream (unless -nodisplay) and to the run log, and returns false.
  /// Called once: the stream is not rewound.
  bool CheckDataFileValidity();

  /// Returns when `parent` holds `key` with a value of kind T (std::string: a JSON string;
  /// double: a JSON number, integer or not, and nothing else; nlohmann::json: any value).
  /// Throws ReaderException with error code 1 when the key is missing (also when `parent` is not
  /// an object) and with error code 2 when its value is of another kind.
  template <class T> void validateKey(const nlohmann::json& parent, const std::string& key) const {
    if (!parent.contains(key)) {
      throw ReaderException("Error: The key '" + key +
                                "' is missing from the data file or incorrectly spelled.\n",
                            1, key);
    }
    bool rightKind = true;
    try {
      const nlohmann::json& value = parent.at(key);
      if constexpr (std::is_same_v<T, double>) {
        // The library would turn true and false into numbers; they are not numbers here.
        rightKind = value.is_number();
      }
      if (rightKind) {
        [[maybe_unused]] const T converted = value.get<T>();
      }
    } catch (const nlohmann::json::exception&) {
      rightKind = false;
    }
    if (!rightKind) {
      throw ReaderException(
          "Error: The key '" + key + "' in data file doesn't have the right type.\n", 2, key);
    }
  }

  /// Closes `stream` when it is open.
  void close(std::ifstream& stream);

private:
  std::string fileName; ///< the data file path, for messages
};

} // namespace utils
