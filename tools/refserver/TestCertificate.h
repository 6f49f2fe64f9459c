// TTestCertificate, MakeTestCertificate: the PEM files of an https test server.
#pragma once

#include <string>

// A self-signed certificate for 127.0.0.1 (EC P-256, valid for a day) and its key, written as PEM
// files into `folder`, for https tests of the reference server. Throws ERefServerError.
struct TTestCertificate
{
    std::string certFile;
    std::string keyFile;
};
TTestCertificate MakeTestCertificate(const std::string &folder);
