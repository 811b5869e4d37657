// The text sources of the trouble-code database and their expansion into rows.
//
// A source is read line by line; blank lines and lines starting with "#" are skipped.
//
//   P0171 Fuel mixture too lean, bank 1          one code and its summary
//   manufacturer Ford                            rows that follow belong to Ford
//                                                (every file starts as "Generic")
//   list sensor = circuit fault | circuit voltage low | ...
//                                                a named list of fault kinds
//   family misfire per cylinder                  codes made from one rule (the title is for readers):
//     text {item}: {kind}                        summary template
//     kinds @sensor | stuck                      kinds: texts and named lists joined by "|";
//                                                "@sensor:4" is the first four, "@sensor:2-3"
//                                                the second and third
//     count hex                                  digits count in hexadecimal (default decimal)
//     apart 100                                  an item's kinds lie 100 codes apart, items
//                                                one code apart (default: kinds side by side)
//     P0100 Mass air flow sensor "A"             an item and the code of its first kind
//     + Manifold pressure sensor                 an item right after the previous one
//     P0301 1..12                                items 1 to 12 (letters work too: A..L)
//   end
//
// Each item takes one code per kind, in kind order; without "kinds" one code per item.
// Lists are shared by all files that follow the one defining them.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

struct TroubleCodeRow {
  std::string code;          // such as P0301
  std::string system;        // Powertrain, Chassis, Body or Network
  std::string manufacturer;  // Generic, or the maker whose own code it is
  std::string summary;
  std::string origin;        // file:line that made the row, for error messages
};

// A mistake in a source, reported as "file:line: what".
class TroubleCodeSourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TroubleCodeSource {
 public:
  // Reads one source file and appends its rows; throws TroubleCodeSourceError.
  void read(const std::string& fileName, const std::string& content);
  // All rows so far, in source order; a code appears at most once per manufacturer.
  const std::vector<TroubleCodeRow>& rows() const { return _rows; }

 private:
  struct Family;
  void addRow(const std::string& code, const std::string& summary, const std::string& origin);
  void expand(const Family& family);
  std::vector<std::string> kindsFrom(const std::string& text, const std::string& origin) const;
  std::vector<std::string> listFrom(const std::string& reference, const std::string& origin) const;

  std::map<std::string, std::vector<std::string>> _lists;
  std::map<std::string, std::string> _originOfCode;  // "manufacturer\ncode" -> origin
  std::vector<TroubleCodeRow> _rows;
  std::string _manufacturer;
};
