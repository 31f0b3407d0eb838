// A file the map does not list.
#pragma once
