// REST method paths, queries, form and multipart bodies, and base64 with line breaks.
#include <gtest/gtest.h>

#include "server/Base64Text.h"
#include "server/MultipartForm.h"
#include "server/RESTAPIMethod.h"

namespace {

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
const std::string B = MultipartForm::kBoundary;

RESTAPIMethod method(OptionalText identifier = std::nullopt, OptionalText modifier = std::nullopt,
                     std::optional<RESTAPIMethod::Arguments> arguments = std::nullopt) {
  return RESTAPIMethod("v2", "cars", std::move(identifier), std::move(modifier), std::move(arguments), "json");
}

TEST(RESTAPIMethod, PathsHaveOneSlashAfterEveryElement) {
  EXPECT_EQ(RESTAPIMethod("v2", "accounts", std::nullopt, std::nullopt, std::nullopt, std::nullopt).toURLPathString(),
            "/v2/accounts/");
  EXPECT_EQ(method().toURLPathString(), "/v2/cars/");
  EXPECT_EQ(method("0A1B").toURLPathString(), "/v2/cars/0A1B/");
  EXPECT_EQ(method("0A1B", "responses").toURLPathString(), "/v2/cars/0A1B/responses/");
  EXPECT_EQ(method().toURLQueryString(), "");
  EXPECT_EQ(method(std::nullopt, std::nullopt, RESTAPIMethod::Arguments{}).toURLQueryString(), "");
  EXPECT_TRUE(method().toURLQueryData().empty());
}

TEST(RESTAPIMethod, ValuesArePercentEncodedSoTheyCannotAddArguments) {
  EXPECT_EQ(method(std::nullopt, std::nullopt, RESTAPIMethod::Arguments{{"a", "x y"}}).toURLQueryString(), "?a=x%20y");
  auto tricky = method("ID", std::nullopt, RESTAPIMethod::Arguments{{"a", "1&b=2+3"}, {"c", "\xC3\xA9-._~"}});
  EXPECT_EQ(tricky.toURLPathString(), "/v2/cars/ID/?a=1%26b%3D2%2B3&c=%C3%A9-._~");
  EXPECT_EQ(text(tricky.toURLQueryData()), "a=1%26b%3D2%2B3&c=%C3%A9-._~");
}

TEST(MultipartForm, BodiesAreExactlyTheDelimitedParts) {
  EXPECT_EQ(text(method().toMultipartFormDataMimetypeFileData(std::nullopt, std::nullopt, std::nullopt)),
            "--" + B + "\r\n\n--" + B + "--");

  auto withArguments = method(std::nullopt, std::nullopt, RESTAPIMethod::Arguments{{"na me", "v&1"}});
  EXPECT_EQ(text(withArguments.toMultipartFormDataMimetypeFileData(std::nullopt, std::nullopt, std::nullopt)),
            "--" + B + "\r\n" + "Content-Disposition: form-data; name=\"na%20me\"\r\n\r\nv%261\r\n--" + B +
                "\r\n\n--" + B + "--");

  auto withFile = method().toMultipartFormDataMimetypeFileData("a b.json", std::nullopt, bytes("\x01\r\n"));
  EXPECT_EQ(text(withFile), "--" + B + "\r\n" +
                                "Content-Disposition: form-data; name=\"files\"; filename=\"a b.json\"\r\n"
                                "Content-Type: application/octet-stream\r\n"
                                "Content-Transfer-Encoding: binary\r\n\r\n\x01\r\n\n--" +
                                B + "--");

  MultipartForm form = MultipartForm::formFromArguments(std::nullopt);
  form.appendFileMimetypeData("f", "application/json", std::nullopt);
  EXPECT_EQ(text(form.toMultipartFormData()), "--" + B + "\r\nContent-Disposition: form-data; name=\"files\"; "
                                              "filename=\"f\"\r\nContent-Type: application/json\r\n"
                                              "Content-Transfer-Encoding: binary\r\n\r\n\n--" + B + "--");
  EXPECT_EQ(B.size(), 44u);
}

TEST(Base64Text, PadsAndBreaksLinesAfterWholeGroups) {
  struct Case {
    std::string input;
    long lineLength;
    std::string expected;
  } cases[] = {
      {"abc", -1, "YWJj"},
      {"ab", -1, "YWI="},
      {"a", -1, "YQ=="},
      {"", 4, ""},
      {"abcdef", 4, "YWJj\nZGVm\n"},
      {"abcdefg", 6, "YWJjZGVm\nZw=="},
      {"abcdef", 0, "YWJjZGVm"},
      {"abcdef", 268435455, "YWJjZGVm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Text::base64StringFromData(bytes(c.input), c.lineLength), c.expected) << c.input << " " << c.lineLength;
  }
  EXPECT_EQ(Base64Text::base64StringFromData(std::nullopt, -1), "");
}

}  // namespace
