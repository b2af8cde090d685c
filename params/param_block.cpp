// Placeholder until the labels land.
