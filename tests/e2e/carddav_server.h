// A real CardDAV server for the end-to-end tests: Radicale on a free port of 127.0.0.1, with a
// storage folder of its own and no authentication, stopped (and its folder removed) when the
// object goes; and the few HTTP requests a test makes to it as another client would.
#pragma once

#include <string>

namespace phonedb::e2e {

// The full path of `program` on PATH, or empty when there is none.
std::string FindOnPath(const std::string& program);

class CardDavServer {
 public:
  // Starts `radicale` (a path) and waits, at most 15 seconds, until it takes connections;
  // Started() tells whether it did, Problem() why not.
  explicit CardDavServer(const std::string& radicale);
  ~CardDavServer();
  CardDavServer(const CardDavServer&) = delete;
  CardDavServer& operator=(const CardDavServer&) = delete;

  bool Started() const { return problem_.empty(); }
  const std::string& Problem() const { return problem_; }
  int port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by `path`.
  std::string Url(const std::string& path) const;

  // Sends one request with `body` as user "user" and answers the HTTP status (0 when no
  // answer came).
  int Request(const std::string& method, const std::string& path, const std::string& body,
              const std::string& contentType, const std::string& extraHeaders = "");
  // Makes the address book at `path` (an extended MKCOL, RFC 5689).
  int MakeAddressBook(const std::string& path);
  // The bytes the server keeps for the item `name` of the address book at `path` (a path
  // under /user/), as its storage folder holds them; empty when there is none.
  std::string StoredItem(const std::string& path, const std::string& name) const;

 private:
  std::string storage_;
  int port_ = 0;
  int pid_ = -1;
  std::string problem_;
};

}  // namespace phonedb::e2e
