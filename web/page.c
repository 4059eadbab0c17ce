/* The page is web/main.cpp and the libraries it links; nothing more here. */
