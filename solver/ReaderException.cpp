/*
 * Defines the exception of a failed data-file key check; what() returns its stored message text.
 */
#include "solver/ReaderException.hpp"

#include <utility>

ReaderException::ReaderException(std::string message_, int errorCode_, std::string key_)
    : message(std::move(message_)), errorCode(errorCode_), key(std::move(key_)) {}

ReaderException::~ReaderException() = default;

// The pointer stays valid only while this exception and its unchanged message live.
const char* ReaderException::what() const noexcept { return message.c_str(); }
