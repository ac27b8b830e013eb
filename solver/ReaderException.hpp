#pragma once

#include <exception>
#include <string>

/// A failed check of one data-file key: the key is missing (error code 1) or its value is not
/// of the expected kind (error code 2) or outside the range its meaning allows (error code 3), or
/// one object gives the key twice (error code 4).
/// Thrown and caught by value inside the data-file check.
class ReaderException : public std::exception {
public:
  std::string message; ///< the whole error text, returned by what()
  int errorCode;       ///< 1 missing, 2 wrong kind, 3 value out of range, 4 given twice
  std::string key;     ///< the key alone, without the objects that hold it

  ReaderException(std::string message_, int errorCode_, std::string key_);
  ~ReaderException() override;

  const char* what() const noexcept override;
};
