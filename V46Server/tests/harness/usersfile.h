#pragma once
// Writes Users.cfg images from the file's byte layout, independently of the server code.
#include <QByteArray>
#include <string>
#include <vector>

struct TestUser {
  std::string login, password;
  int bcpUserId;
};

QByteArray MakeUsersFile(const std::string& adminPassword, const std::vector<TestUser>& users);
