// tovo-catalog: adds songs to a content folder's catalog and checks a catalog.
#include <iostream>
#include <string>
#include <vector>

#include "CatalogCommand.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return catalogtool::Run(args, std::cout, std::cerr);
}
