#include "solver/reader.hpp"

#include "common/utils.hpp"
#include "solver/Globals.hpp"
#include "solver/SetupChecks.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace utils {

namespace {

using json = nlohmann::json;

// The library's message without its "[json.exception.parse_error.101] " tag, the text it last
// read (which can be a whole string of the file) quoted as every token of a message is.
std::string parseDetail(const json::exception& e) {
  std::string text = e.what();
  const auto tagEnd = text.find("] ");
  if (text.rfind("[json.exception.", 0) == 0 && tagEnd != std::string::npos) {
    text.erase(0, tagEnd + 2);
  }
  const std::string lastRead = "last read: '";
  const auto start = text.find(lastRead);
  if (start != std::string::npos) {
    const auto from = start + lastRead.size();
    auto end = text.find("'; expected ", from);
    if (end == std::string::npos) {
      end = text.rfind('\'');
    }
    if (end != std::string::npos && end >= from) {
      text.replace(start + lastRead.size() - 1, end - from + 2,
                   utils::quoted(text.substr(from, end - from), '\''));
    }
  }
  return text;
}

std::string asText(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Where the nesting of arrays and objects of `text` first goes deeper than `limit` (a byte
// offset), or npos. Brackets inside strings do not count.
std::size_t tooDeep(const std::string& text, int limit) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) {
        return i;
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string::npos;
}

// A value read where another kind was expected, as a message shows it.
std::string described(const json& value) {
  switch (value.type()) {
  case json::value_t::string:
    return "the string " + utils::quoted(value.get_ref<const std::string&>());
  case json::value_t::number_integer:
  case json::value_t::number_unsigned:
  case json::value_t::number_float:
    return "the number " + value.dump();
  case json::value_t::boolean:
    return value.get<bool>() ? "true" : "false";
  case json::value_t::null:
    return "null";
  case json::value_t::array:
    return "an array";
  case json::value_t::object:
    return "an object";
  default:
    return "a value of another kind";
  }
}

std::string lowerCase(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// Edit distance with swaps of two neighbours (optimal string alignment).
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) {
    d[i][0] = i;
  }
  for (std::size_t j = 0; j <= b.size(); ++j) {
    d[0][j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The words of `text`, separated by blanks as a stream reads them, each passed to `visit` in turn
// until it returns false. The words are views into `text`: a text of many words costs no copies.
template <class Visit> void forEachWord(std::string_view text, Visit visit) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  std::size_t begin = 0;
  while (begin < text.size()) {
    while (begin < text.size() && blank(text[begin])) {
      ++begin;
    }
    std::size_t end = begin;
    while (end < text.size() && !blank(text[end])) {
      ++end;
    }
    if (end > begin && !visit(text.substr(begin, end - begin))) {
      return;
    }
    begin = end;
  }
}

// The keys that each object of the data file knows. "extensions" holds anything.
const std::vector<std::string> kRootKeys = {"name", "t0",    "tend",       "CFL",
                                            "mesh", "model", "extensions", "output"};
const std::vector<std::string> kMeshKeys = {"nodes", "cells", "edges"};
const std::vector<std::string> kModelKeys = {"name", "flux scheme", "conditions", "parameters"};
const std::vector<std::string> kConditionsKeys = {"initial conditions", "fixed bed level file",
                                                  "friction", "initial sediments level"};
const std::vector<std::string> kParametersKeys = {
    "sediments mean grain diameter", "sediments density", "sediments friction coefficient",
    "sediments porosity"};
const std::vector<std::string> kOutputKeys = {"folder", "time step enveloppe of results",
                                              "snapshots of flow", "gauges", "discharges"};

// The objects of the data file whose keys the run reads, each after the object that holds it.
struct KnownObject {
  int parent;                           ///< index of the object that holds it; -1 for the root
  const char* key;                      ///< its key in that object
  const char* where;                    ///< where messages place a key of it
  const std::vector<std::string>* keys; ///< the keys it knows
};
const KnownObject kKnownObjects[] = {
    {-1, "", "at the top level", &kRootKeys},
    {0, "mesh", "in 'mesh'", &kMeshKeys},
    {0, "model", "in 'model'", &kModelKeys},
    {2, "conditions", "in 'conditions'", &kConditionsKeys},
    {2, "parameters", "in 'parameters'", &kParametersKeys},
    {0, "output", "in 'output'", &kOutputKeys},
};
constexpr int kKnownObjectCount = static_cast<int>(std::size(kKnownObjects));

// The known object held under `key` by the known object `parent`, or -1.
int knownChild(int parent, const std::string& key) {
  for (int i = 0; i < kKnownObjectCount; ++i) {
    if (kKnownObjects[i].parent == parent && key == kKnownObjects[i].key) {
      return i;
    }
  }
  return -1;
}

} // namespace

Reader::Reader(std::string path) : fileName(std::move(path)) {
  inputFile = utils::open_input_file(fileName);
  text.assign(std::istreambuf_iterator<char>(inputFile), std::istreambuf_iterator<char>());
}

Reader::~Reader() { close(inputFile); }

void Reader::close(std::ifstream& stream) {
  if (stream.is_open()) {
    stream.close();
  }
}

std::string Reader::closeKey(const std::string& key, const std::vector<std::string>& known) {
  const std::string lowKey = lowerCase(key);
  for (const std::string& k : known) {
    if (lowerCase(k) == lowKey) {
      return k;
    }
  }
  std::string best;
  std::size_t bestDistance = 3;
  for (const std::string& k : known) {
    const std::string lowK = lowerCase(k);
    // The distance is at least the difference of the lengths: a key that cannot come closer than
    // the best so far is not measured, so a key of megabytes never builds a table of its length.
    const std::size_t gap =
        lowKey.size() > lowK.size() ? lowKey.size() - lowK.size() : lowK.size() - lowKey.size();
    if (gap >= bestDistance) {
      continue;
    }
    const std::size_t d = editDistance(lowKey, lowK);
    if (d < bestDistance && d < std::min(lowKey.size(), lowK.size())) {
      best = k;
      bestDistance = d;
    }
  }
  if (!best.empty()) {
    return best;
  }

  // The words of the known keys, and as the key's words go by (in one pass, however many there
  // are): whether each known key holds every word of the key so far, and which of its own words
  // the key holds.
  const auto shortWord = [](std::string_view w) { return w.size() < 3; };
  struct Candidate {
    std::vector<std::string> words;
    std::vector<bool> inKey;
    bool holdsKey = true;
  };
  std::vector<Candidate> candidates(known.size());
  for (std::size_t i = 0; i < known.size(); ++i) {
    const std::string lowK = lowerCase(known[i]);
    forEachWord(lowK, [&](std::string_view w) {
      candidates[i].words.emplace_back(w);
      return true;
    });
    candidates[i].inKey.assign(candidates[i].words.size(), false);
  }
  bool keyHasWords = false;
  bool keyHasShortWord = false;
  forEachWord(lowKey, [&](std::string_view w) {
    if (shortWord(w)) {
      keyHasShortWord = true;
      return false;
    }
    keyHasWords = true;
    for (Candidate& c : candidates) {
      bool found = false;
      for (std::size_t j = 0; j < c.words.size(); ++j) {
        if (c.words[j] == w) {
          c.inKey[j] = true;
          found = true;
        }
      }
      c.holdsKey = c.holdsKey && found;
    }
    return true;
  });
  if (!keyHasWords || keyHasShortWord) {
    return "";
  }
  for (std::size_t i = 0; i < known.size(); ++i) {
    const Candidate& c = candidates[i];
    if (c.words.empty() || std::any_of(c.words.begin(), c.words.end(), shortWord)) {
      continue;
    }
    if (c.holdsKey || std::all_of(c.inKey.begin(), c.inKey.end(), [](bool b) { return b; })) {
      return known[i];
    }
  }
  return "";
}

ReaderException Reader::wrongKind(const std::string& key, const std::string& expected,
                                  const json& value) const {
  return ReaderException("Error: The key '" + key + "' in data file " + fileName + " must be " +
                             expected + ", not " + described(value) + ".\n",
                         2, key);
}

ReaderException Reader::outOfRange(const std::string& key, double value,
                                   const std::string& expected) const {
  return ReaderException("Error: The key '" + key + "' in data file " + fileName + " must be " +
                             expected + ", not " + asText(value) + ".\n",
                         3, key);
}

ReaderException Reader::unusable(const SetupChecks::SedimentFault& fault,
                                 const nlohmann::json& parameters) const {
  const std::string size = std::isinf(fault.value) ? "too large" : "too small";
  std::string keys;
  if (fault.keys.size() == 1) {
    keys = "The key '" + fault.keys[0] + "' in data file " + fileName + " is " +
           asText(parameters.at(fault.keys[0]).get<double>()) + ", " + size;
  } else {
    for (const std::string& key : fault.keys) {
      keys += std::string(keys.empty() ? "The keys '" : " and '") + key + "' (" +
              asText(parameters.at(key).get<double>()) + ")";
    }
    keys += " in data file " + fileName + " are " + size + " together";
  }
  return ReaderException("Error: " + keys + " for " + fault.user + ": " + fault.constant +
                             " comes to " + asText(fault.value) +
                             ", a number it cannot compute with.\n",
                         3, fault.keys[0]);
}

void Reader::parse() {
  const auto stop = [this](const std::string& detail) {
    const std::string message =
        "Error: the data file " + fileName + " is not valid JSON: " + detail + "\n";
    Globals::spyFile << message;
    utils::stopRun(message);
  };

  // A nesting far deeper than any data file needs is refused before the library builds it.
  const std::size_t deep = tooDeep(text, kMaxNesting);
  if (deep != std::string::npos) {
    stop("arrays and objects are nested deeper than " + std::to_string(kMaxNesting) +
         " levels at byte " + std::to_string(deep + 1));
  }

  // The open arrays and objects while parsing, each object with its last key, so that a value
  // the library refuses can be named by its key. An object whose keys the run reads also keeps
  // every key it has met: the first key met twice in one of them is kept for the check (the
  // library would let the later value count without a word). Objects elsewhere, such as under
  // "extensions", may hold what they like.
  struct Open {
    bool object = false;
    std::string lastKey;
    int known = -1; ///< index in kKnownObjects, or -1
    std::unordered_set<std::string> keys;
  };
  std::vector<Open> open;
  const json::parser_callback_t track = [this, &open](int /*depth*/, json::parse_event_t event,
                                                      json& parsed) {
    switch (event) {
    case json::parse_event_t::object_start: {
      int known = -1;
      if (open.empty()) {
        known = 0;
      } else if (open.back().object && open.back().known >= 0) {
        known = knownChild(open.back().known, open.back().lastKey);
      }
      open.push_back({true, "", known, {}});
      break;
    }
    case json::parse_event_t::array_start:
      open.push_back({false, "", -1, {}});
      break;
    case json::parse_event_t::key:
      if (!open.empty()) {
        Open& object = open.back();
        object.lastKey = parsed.get_ref<const std::string&>();
        if (object.known >= 0 && !object.keys.insert(object.lastKey).second && !repeatedKey) {
          repeatedKey = {object.lastKey, kKnownObjects[object.known].where};
        }
      }
      break;
    case json::parse_event_t::object_end:
    case json::parse_event_t::array_end:
      if (!open.empty()) {
        open.pop_back();
      }
      break;
    default:
      break;
    }
    return true;
  };
  const auto valueKey = [&open]() -> std::string {
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
      if (it->object) {
        return it->lastKey;
      }
    }
    return "";
  };

  try {
    // Strict: text after the root value makes the file invalid.
    root = json::parse(text, track);
  } catch (const json::out_of_range& e) {
    // 406: a number beyond the range of a double (the library takes no infinity).
    const std::string key = valueKey();
    const bool overflow = e.id == 406 && !key.empty();
    stop(parseDetail(e) + (overflow ? ", the value of the key " + utils::quoted(key, '\'') +
                                          " is too large for a double"
                                    : ""));
  } catch (const json::exception& e) {
    const std::string detail = parseDetail(e);
    const std::string key = valueKey();
    const bool inValue = detail.find("while parsing value") != std::string::npos;
    stop(detail + (inValue && !key.empty()
                       ? " (in the value of the key " + utils::quoted(key, '\'') + ")"
                       : ""));
  }
}

void Reader::warnUnknownKeys() const {
  const auto warn = [this](const json& object, const std::vector<std::string>& known,
                           const std::string& where) {
    if (!object.is_object()) {
      return;
    }
    for (const auto& item : object.items()) {
      if (std::find(known.begin(), known.end(), item.key()) != known.end()) {
        continue;
      }
      std::string message = "Warning: the data file " + fileName + ": the key " +
                            utils::quoted(item.key(), '\'') + " " + where +
                            " is not known and is ignored";
      const std::string close = closeKey(item.key(), known);
      if (!close.empty()) {
        message += "; did you mean '" + close + "'?";
      }
      message += "\n";
      std::cerr << message << std::flush;
      Globals::spyFile << message;
    }
  };
  const auto member = [](const json* object, const char* key) -> const json* {
    if (object == nullptr || !object->is_object()) {
      return nullptr;
    }
    const auto it = object->find(key);
    return it == object->end() ? nullptr : &*it;
  };

  // Each object after the one that holds it, so that the holder is found first.
  const json* found[kKnownObjectCount] = {};
  for (int i = 0; i < kKnownObjectCount; ++i) {
    const KnownObject& known = kKnownObjects[i];
    found[i] = known.parent < 0 ? &root : member(found[known.parent], known.key);
    if (found[i] != nullptr) {
      warn(*found[i], *known.keys, known.where);
    }
  }
}

bool Reader::CheckDataFileValidity() {
  parse();
  warnUnknownKeys();

  try {
    if (repeatedKey) {
      throw ReaderException("Error: The key " + utils::quoted(repeatedKey->first, '\'') +
                                " in data file " + fileName + " is given twice " +
                                repeatedKey->second + "; give each key once.\n",
                            4, repeatedKey->first);
    }
    validateKey<std::string>(root, "name");
    validateKey<double>(root, "t0");
    validateKey<double>(root, "tend");
    const double t0 = root.at("t0").get<double>();
    const double tend = root.at("tend").get<double>();
    if (tend < t0) {
      throw outOfRange("tend", tend, "at least the start time t0 (" + asText(t0) + ")");
    }
    validateKey<double>(root, "CFL");
    const double cfl = root.at("CFL").get<double>();
    if (!(cfl > 0.0)) {
      throw outOfRange("CFL", cfl, "greater than 0");
    }

    validateKey<json::object_t>(root, "mesh");
    const json& mesh = root.at("mesh");
    validateKey<std::string>(mesh, "nodes");
    validateKey<std::string>(mesh, "cells");
    validateKey<std::string>(mesh, "edges");

    validateKey<json::object_t>(root, "model");
    const json& model = root.at("model");
    validateKey<std::string>(model, "name");
    validateKey<std::string>(model, "flux scheme");
    validateKey<json::object_t>(model, "conditions");
    const json& conditions = model.at("conditions");
    validateKey<std::string>(conditions, "initial conditions");
    for (const char* optional : {"fixed bed level file", "friction", "initial sediments level"}) {
      if (conditions.contains(optional)) {
        validateKey<std::string>(conditions, optional);
      }
    }

    if (model.at("name").get<std::string>() == "Brennock") {
      validateKey<json::object_t>(model, "parameters");
      const json& parameters = model.at("parameters");
      const std::string d50Key = "sediments mean grain diameter";
      validateKey<double>(parameters, d50Key);
      const double d50 = parameters.at(d50Key).get<double>();
      if (!(d50 > 0.0)) {
        throw outOfRange(d50Key, d50, "a grain diameter greater than 0 (m)");
      }
      const std::string densityKey = "sediments density";
      validateKey<double>(parameters, densityKey);
      const double density = parameters.at(densityKey).get<double>();
      if (!(density > 1.0)) {
        throw outOfRange(densityKey, density, "greater than 1 (density relative to water)");
      }
      validateKey<double>(parameters, "sediments friction coefficient");
      const std::string porosityKey = "sediments porosity";
      validateKey<double>(parameters, porosityKey);
      const double porosity = parameters.at(porosityKey).get<double>();
      if (!(porosity >= 0.0 && porosity < 1.0)) {
        throw outOfRange(porosityKey, porosity, "at least 0 and below 1");
      }
      if (const auto fault = SetupChecks::sedimentFault(d50, density, porosity)) {
        throw unusable(*fault, parameters);
      }
    }

    if (root.contains("extensions")) {
      validateKey<json>(root, "extensions");
    }

    validateKey<json::object_t>(root, "output");
    const json& output = root.at("output");
    validateKey<std::string>(output, "folder");
    const std::string envelopeKey = "time step enveloppe of results";
    validateKey<double>(output, envelopeKey);
    const double envelopeInterval = output.at(envelopeKey).get<double>();
    if (envelopeInterval < 0.0) {
      throw outOfRange(envelopeKey, envelopeInterval, "0 or more (s)");
    }
    for (const char* optional : {"snapshots of flow", "gauges", "discharges"}) {
      if (output.contains(optional)) {
        validateKey<std::string>(output, optional);
      }
    }
  } catch (const ReaderException& e) {
    // A stop reaches the error stream also under -nodisplay.
    std::cerr << e.message << std::endl;
    Globals::spyFile << e.message << "\n";
    return false;
  }
  return true;
}

} // namespace utils
